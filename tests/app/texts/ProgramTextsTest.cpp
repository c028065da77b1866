// The program's texts that the settings and the journal take their names
// from, and those of the central database's problems.

#include "app/texts/ProgramTexts.h"

#include <gtest/gtest.h>

namespace {

// Checks the caption list against its own count constant and the single-caption lookup at both
// ends. Index 16 must match the last entry, while 17 and -1, one step outside on each side, must
// give an empty string instead of failing.
TEST(ProgramTexts, ColumnCaptionsInOrder)
{
    const QStringList captions = ProgramTexts::sColumnCaptions();
    ASSERT_EQ(captions.size(), ProgramTexts::kColumnCount);
    EXPECT_EQ(captions.first(), QStringLiteral("№ ст"));
    EXPECT_EQ(captions.at(5), QStringLiteral("Температура"));
    EXPECT_EQ(captions.last(), QStringLiteral("Ст.гомогенизации"));
    EXPECT_EQ(ProgramTexts::sColumnCaption(16), captions.last());
    EXPECT_TRUE(ProgramTexts::sColumnCaption(17).isEmpty());
    EXPECT_TRUE(ProgramTexts::sColumnCaption(-1).isEmpty());
}

TEST(ProgramTexts, EachProblemOfTheCentralDatabaseIsSaidInItsOwnWords)
{
    // The texts are gathered in a list so that each one is checked against all before it. Two
    // problems with the same wording would fail the contains check.
    const TCentralProblem problems[] = {TCentralProblem::None,          TCentralProblem::ServerUnreachable,
                                        TCentralProblem::WrongPassword, TCentralProblem::CertificateNotTrusted,
                                        TCentralProblem::SchemaTooOld,  TCentralProblem::RoleNotAllowed,
                                        TCentralProblem::Other};
    QStringList texts;
    for (const TCentralProblem problem : problems) {
        const QString text = ProgramTexts::sCentralProblem(problem);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(texts.contains(text)) << text.toStdString();
        texts << text;
    }
    // The working message must keep a %1 place, for QString::arg to fill.
    EXPECT_TRUE(ProgramTexts::sCentralWorks().contains(QLatin1String("%1")));
}

} // namespace

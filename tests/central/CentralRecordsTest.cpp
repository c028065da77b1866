// The content hash: any change of content changes it, the identity (Seq)
// and the hash field itself do not, and values beyond the count are no
// content.

#include "central/CentralRecords.h"
#include "tests/central/CentralFixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests CentralContentHash on results and labels by copying a base record, changing one thing and
// comparing hashes. For results, Seq and the stored ContentHash must not affect the hash, while
// every other field does, including the UTC offset, how the journal texts are split and how many
// there are; values beyond ValueCount are ignored. For labels, Seq is ignored while ResultSeq, the
// text and the time count, and a label never hashes like a result with the same Seq.
TEST(CentralRecords, TheHashFollowsTheContentAndNothingElse)
{
    const TCentralResult base = SampleResult(7);
    // The sample's stored hash is what CentralContentHash gave, 32 bytes long.
    ASSERT_EQ(base.ContentHash.size(), 32);

    struct Case {
        const char *Change;
        std::function<void(TCentralResult &)> Apply;
        bool Differs;
    };
    const Case cases[] = {
        {"seq", [](TCentralResult &r) { r.Seq = 8; }, false},
        {"the stored hash", [](TCentralResult &r) { r.ContentHash = QByteArray(32, 'x'); }, false},
        {"fewer values", [](TCentralResult &r) { r.ValueCount = 6; }, true},
        {"the same instant at another offset",
         [](TCentralResult &r) { r.EnteredAt = r.EnteredAt.toTimeZone(QTimeZone(5 * 3600)); }, true},
        {"a millisecond later", [](TCentralResult &r) { r.EnteredAt = r.EnteredAt.addMSecs(1); }, true},
        {"device", [](TCentralResult &r) { r.DevNumber = 1; }, true},
        {"status", [](TCentralResult &r) { r.Status ^= 1; }, true},
        {"group", [](TCentralResult &r) { r.GroupNumber ^= 1; }, true},
        {"a raw byte", [](TCentralResult &r) { r.Values[3].Raw[0] ^= 1; }, true},
        {"a value that did not decode", [](TCentralResult &r) { r.Values[3].Decoded.reset(); }, true},
        {"a text", [](TCentralResult &r) { r.JournalTexts[3] = QStringLiteral("3,46"); }, true},
        {"texts split otherwise",
         [](TCentralResult &r) {
             // Moving the second text onto the end of the first keeps the joined characters but
             // must still change the hash, so each text's boundaries count.
             r.JournalTexts[0] += r.JournalTexts[1];
             r.JournalTexts[1].clear();
         },
         true},
        {"one text more", [](TCentralResult &r) { r.JournalTexts << QString(); }, true},
        {"the reply", [](TCentralResult &r) { r.RawReply[50] = 0; }, true},
        {"the journal file", [](TCentralResult &r) { r.JournalFileName += QLatin1Char('x'); }, true},
        {"the journal row", [](TCentralResult &r) { ++r.JournalRow; }, true},
    };
    for (const Case &c : cases) {
        TCentralResult changed = base;
        c.Apply(changed);
        EXPECT_EQ(CentralContentHash(changed) != base.ContentHash, c.Differs) << c.Change;
    }
    // Values past the count are not content: only the count decides.
    TCentralResult shorter = SampleResult(7, 6), padded = shorter;
    padded.Values[9].Decoded = 42.0;
    EXPECT_EQ(CentralContentHash(padded), CentralContentHash(shorter));
}

TEST(CentralRecords, ALabelsHashFollowsItsContent)
{
    const TCentralLabel base = SampleLabel(9, 7, QStringLiteral("Иванов"));
    const QByteArray hash = CentralContentHash(base);
    EXPECT_EQ(hash.size(), 32);
    TCentralLabel other = base;
    other.Seq = 10;
    // Only Seq changed, so the hash must match.
    EXPECT_EQ(CentralContentHash(other), hash);
    const std::function<void(TCentralLabel &)> changes[] = {
        [](TCentralLabel &l) { l.ResultSeq = 8; },
        [](TCentralLabel &l) { l.Label += QLatin1Char(' '); },
        [](TCentralLabel &l) { l.TypedAt = l.TypedAt.addSecs(1); },
    };
    for (const auto &change : changes) {
        other = base;
        change(other);
        EXPECT_NE(CentralContentHash(other), hash);
    }
    // A label and a result never share a form.
    EXPECT_NE(hash, SampleResult(9).ContentHash);
}

} // namespace

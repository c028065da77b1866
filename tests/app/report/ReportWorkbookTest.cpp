// The report's workbook read back by LibreOffice, as the lab manager's
// spreadsheet reads it: each sheet converted to CSV, figures shown with
// their column's decimals, numbers as numbers (only text is quoted), the
// total below; and a workbook that cannot be written leaves the old file.

#include "app/report/ReportWorkbook.h"
#include "app/report/ReportTally.h"
#include "storage/FileError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TDairyReport SampleReport()
{
    TReportRequest request;
    request.From = QDate(2026, 3, 1);
    request.To = QDate(2026, 3, 31);
    request.Norms = RawCowMilkNorms();
    TReportTally tally(request);
    const auto add = [&](const QString &Station, const QString &Supplier, std::initializer_list<double> Values) {
        TReportDelivery delivery;
        delivery.Station = Station;
        delivery.Supplier = Supplier;
        delivery.EnteredAt = QDate(2026, 3, 2).startOfDay().addSecs(3600);
        size_t i = 0;
        for (const double value : Values)
            delivery.Values[i++] = value;
        tally.Add(delivery);
    };
    add(QStringLiteral("Центр"), QStringLiteral("Заря, \"ИП\""),
        {20, 3.454, 8.5, 1028.0, 3.1, 0, 0, 0, 0, 0, -0.52349, 0});
    add(QStringLiteral("Центр"), QStringLiteral("Заря, \"ИП\""), {20, 3.46, 8.1, 1026.5, 3.3, 0, 0, 0, 0, 0, -0.5, 0});
    add(QStringLiteral("Лесное"), QString(), {20, 2.79, 8.4, 1028.0});
    return tally.Report();
}

// Each sheet of the workbook as LibreOffice shows it, in CSV: text quoted,
// numbers as shown with a decimal point.
std::map<QString, QStringList> ReadBack(const QString &Workbook, const QString &Folder)
{
    QProcess soffice;
    soffice.setWorkingDirectory(Folder);
    // The spreadsheet's own settings, whatever the program's: English
    // numbers, and UTF-8 names for the sheets' files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LANG", "LC_NUMERIC"})
        env.insert(QLatin1String(name), QStringLiteral("C.UTF-8"));
    soffice.setProcessEnvironment(env);
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://%1/profile").arg(Folder), QStringLiteral("--headless"),
                   QStringLiteral("--convert-to"),
                   // comma, double quote, UTF-8, from row 1, no column formats, English
                   // numbers, quote text, …, as shown, …, every sheet to a file
                   QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,true,true,false,false,-1"),
                   QStringLiteral("--outdir"), Folder, Workbook});
    soffice.waitForFinished(180'000);
    std::map<QString, QStringList> sheets;
    for (const QString &name : QDir(Folder).entryList({QStringLiteral("*.csv")})) {
        QFile csv(QDir(Folder).filePath(name));
        csv.open(QIODevice::ReadOnly);
        sheets[name] = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return sheets;
}

} // namespace

TEST(ReportWorkbook, LibreOfficeReadsTheFiguresAsNumbersWithTheirDecimals)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: nothing to read the workbook back with";
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("Отчёт.xlsx"));
    WriteReportWorkbook(SampleReport(), workbook);
    const std::map<QString, QStringList> sheets = ReadBack(workbook, dir.path());
    ASSERT_EQ(sheets.size(), 2u);

    const QStringList suppliers = sheets.at(QStringLiteral("Отчёт-Поставщики.csv"));
    ASSERT_EQ(suppliers.size(), 4) << suppliers.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(suppliers[0].startsWith(QStringLiteral("\"Поставщик\",\"Поставок\",\"Жир, сред.\",\"Жир, мин.\"")))
        << suppliers[0].toStdString();
    EXPECT_TRUE(suppliers[0].endsWith(QStringLiteral("\"Т.замерзания, макс.\",\"Вне норм\"")));
    // Fat (3,45 and 3,46), protein, SNF, density, freezing point; the second
    // breaks the norms of SNF, density and freezing point.
    EXPECT_EQ(suppliers[2], QStringLiteral("\"Заря, \"\"ИП\"\"\",2,3.455,3.45,3.46,3.200,3.10,3.30,8.300,8.10,8.50,"
                                           "1027.250,1026.50,1028.00,-0.51175,-0.5235,-0.5000,1"));
    EXPECT_EQ(suppliers[1], QStringLiteral("\"(без пробы)\",1,2.790,2.79,2.79,,,,8.400,8.40,8.40,"
                                           "1028.000,1028.00,1028.00,,,,1"));
    EXPECT_TRUE(suppliers[3].startsWith(QStringLiteral("\"Итого за период\",3,3.233,2.79,3.46,")))
        << suppliers[3].toStdString();

    const QStringList stations = sheets.at(QStringLiteral("Отчёт-Станции.csv"));
    ASSERT_EQ(stations.size(), 4);
    EXPECT_TRUE(stations[1].startsWith(QStringLiteral("\"Лесное\",1,"))) << stations[1].toStdString();
    EXPECT_TRUE(stations[2].startsWith(QStringLiteral("\"Центр\",2,"))) << stations[2].toStdString();
    EXPECT_EQ(stations[3], suppliers[3]);
}

TEST(ReportWorkbook, AWorkbookNotWrittenLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("no such folder/Отчёт.xlsx"));
    EXPECT_THROW(WriteReportWorkbook(SampleReport(), target), EFileError);

    const QString old = dir.filePath(QStringLiteral("Отчёт.xlsx"));
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner)); // a read-only file is refused, not replaced
    EXPECT_THROW(WriteReportWorkbook(SampleReport(), old), EFileError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

#pragma once

// The dairy's report as a spreadsheet workbook (.xlsx, libxlsxwriter): a
// sheet per view, suppliers and stations, each with a header row that stays
// in view, one row per supplier or station and the period's total below;
// numbers as numbers with their column's decimals, so a spreadsheet reckons
// with them as they are.

#include "app/report/ReportFigures.h"

#include <QString>

// Writes FileName whole or not at all (the previous file stays as it was
// on failure). Throws EFileError, or std::runtime_error with libxlsxwriter's
// reason (in English).
void WriteReportWorkbook(const TDairyReport &Report, const QString &FileName);

#pragma once

// While a TPointDecimals lives, the C library writes and reads numbers of
// the calling thread with a decimal point, whatever the locale the program
// took from its environment: libxlsxwriter writes a workbook's numbers with
// printf, and under a Russian locale "3,455" in the file is 3 to a
// spreadsheet. Other threads keep their locale. The platform's side is in a
// file of its own.

class TPointDecimals {
public:
    TPointDecimals();
    ~TPointDecimals();
    TPointDecimals(const TPointDecimals &) = delete;
    TPointDecimals &operator=(const TPointDecimals &) = delete;

private:
    void *FPrevious = nullptr; // the thread's locale before
    void *FClassic = nullptr;  // ours, freed at the end
};

// A small writer of .xls files for the tests: BIFF8 records laid out as Excel lays them out
// (INDEX, row blocks with DBCELL, shared strings split over CONTINUE records) inside a compound
// file, so that a test can make exactly the file, or the fault, it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xlsb {

std::string record(std::uint16_t type, const std::string& body);

// Cell records (with header). Texts are UTF-8.
std::string number(int row, int col, double value, int xf = 15);
std::string rk(int row, int col, std::uint32_t rkValue, int xf = 15);
std::string mulRk(int row, int firstCol, const std::vector<std::uint32_t>& rkValues, int xf = 15);
std::string labelSst(int row, int col, std::uint32_t index, int xf = 15);
std::string label(int row, int col, const std::string& text, int xf = 15, bool wide = false);
std::string rstring(int row, int col, const std::string& text, int xf = 15);
std::string blank(int row, int col, int xf = 15);
std::string mulBlank(int row, int firstCol, int count, int xf = 15);
std::string boolErr(int row, int col, int value, bool error, int xf = 15);
std::string formulaNumber(int row, int col, double cached, int xf = 15);
// A formula with a text result: the FORMULA record and its STRING record, split over
// CONTINUE records (each with a fresh option byte) every `chunk` characters when non-zero.
std::string formulaText(int row, int col, const std::string& cached, int xf = 15, std::size_t chunk = 0);
std::string formulaOther(int row, int col, int type, int value, int xf = 15);  // 1 bool, 2 error, 3 empty
// A cell of a shared formula whose first cell is (firstRow, firstCol), as Excel and LibreOffice
// write them: its FORMULA record holds only a PtgExp to that cell. After the first cell's own
// record comes the SHRFMLA record with the formula's range.
std::string sharedFormulaCell(int row, int col, int firstRow, int firstCol, double cached, int xf = 15);
std::string shrFmla(int firstRow, int lastRow, int firstCol, int lastCol, int uses);

struct SstString {
    std::string text;
    int runs = 0;           // rich-text formatting runs
    int phoneticBytes = 0;  // phonetic (ExtRst) data
};

struct Row {
    int row;
    std::vector<std::string> cells;  // whole records, in column order
};

struct Sheet {
    std::string name;
    std::vector<Row> rows;
    int kind = 0;  // BOUNDSHEET type: 0 worksheet, 2 chart
};

struct Workbook {
    std::vector<Sheet> sheets;
    std::vector<SstString> sst;
    std::size_t sstRecordLimit = 8224;  // bytes per SST/CONTINUE record, smaller to force splits
    bool indexed = true;                // INDEX and DBCELL records, as Excel writes them
    bool encrypted = false;             // a FILEPASS record
    std::uint16_t biffVersion = 0x0600;
};

std::string workbookStream(const Workbook& wb);

struct Stream {
    std::u16string name;
    std::string data;
};

struct Container {
    std::string bytes;
    std::vector<std::uint32_t> start;  // each stream's first sector (big or mini)
    std::size_t fatOffset = 0;         // file offset of the first FAT sector
    std::size_t sectorSize = 512;
};

// Streams under the root, big ones laid out one after the other from sector 0.
Container compoundFile(const std::vector<Stream>& streams, std::size_t sectorSize = 512);

// A whole .xls: the workbook stream in a compound file, with a summary stream beside it.
std::string xls(const Workbook& wb, std::size_t sectorSize = 512);

// The usual list: header "序列号", "标志" in columns 0 and 1, then the given rows' cells.
Workbook serialList(const std::vector<Row>& rows);

}  // namespace xlsb

/* A peer of serialbook next on an .xls list, for a program that would read it with libfreexl:
 * the workbook opened, sheet1 chosen by name, the serial and flag columns found in the header,
 * then the first row whose flag is set and is not 1 (as bench.py's xlrd peer judges).
 *
 *     bench_freexl FILE    prints that row's serial
 */
#include <freexl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

static int isText(const FreeXL_CellValue* v) {
    return v->type == FREEXL_CELL_TEXT || v->type == FREEXL_CELL_SST_TEXT;
}

static int firstFree(const void* book) {
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) return 2;
    unsigned short sheet = 0;
    const char* name = NULL;
    while (sheet < sheets && (freexl_get_worksheet_name(book, sheet, &name) != FREEXL_OK || strcasecmp(name, "sheet1")))
        ++sheet;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (sheet == sheets || freexl_select_active_worksheet(book, sheet) != FREEXL_OK ||
        freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
        return 2;
    int serialColumn = -1, flagColumn = -1;
    for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(book, 0, c, &v) != FREEXL_OK || !isText(&v)) continue;
        if (strcmp(v.value.text_value, "序列号") == 0) serialColumn = c;
        if (strcmp(v.value.text_value, "标志") == 0) flagColumn = c;
    }
    if (serialColumn < 0 || flagColumn < 0) return 2;
    for (unsigned int r = 1; r < rows; ++r) {
        FreeXL_CellValue flag, serial;
        if (freexl_get_cell_value(book, r, (unsigned short)flagColumn, &flag) != FREEXL_OK) return 2;
        const int empty = flag.type == FREEXL_CELL_NULL || (isText(&flag) && flag.value.text_value[0] == 0);
        const int one = (flag.type == FREEXL_CELL_INT && flag.value.int_value == 1) ||
                        (flag.type == FREEXL_CELL_DOUBLE && flag.value.double_value == 1) ||
                        (isText(&flag) && strcmp(flag.value.text_value, "1") == 0);
        if (empty || one) continue;
        if (freexl_get_cell_value(book, r, (unsigned short)serialColumn, &serial) != FREEXL_OK || !isText(&serial))
            return 2;
        printf("%s\n", serial.value.text_value);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const void* book = NULL;
    const int opened = freexl_open(argv[1], &book);
    const int status = opened == FREEXL_OK ? firstFree(book) : 2;
    freexl_close(book);
    return status;
}

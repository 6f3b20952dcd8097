// The ODBC calls the database list makes, through a table of the driver manager's entry points.
// On Windows they are odbc32's, linked as usual; elsewhere the driver manager (unixODBC's
// libodbc) is loaded when a database is first reached, so that a program that links the
// database list but runs without one (serialbook on a workbook) does not load it at start.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace serials::odbc {

#define BRASKLET_ODBC_CALLS(X) \
    X(SQLAllocHandle)          \
    X(SQLBindParameter)        \
    X(SQLDescribeColW)         \
    X(SQLDisconnect)           \
    X(SQLDriverConnectW)       \
    X(SQLEndTran)              \
    X(SQLExecute)              \
    X(SQLFetch)                \
    X(SQLFreeHandle)           \
    X(SQLFreeStmt)             \
    X(SQLGetConnectAttrW)      \
    X(SQLGetData)              \
    X(SQLGetDiagRecW)          \
    X(SQLGetInfoW)             \
    X(SQLNumResultCols)        \
    X(SQLPrepareW)             \
    X(SQLPrimaryKeysW)         \
    X(SQLRowCount)             \
    X(SQLSetConnectAttrW)      \
    X(SQLSetEnvAttr)

// One member per call, named as the call, of its type.
struct Calls {
#define BRASKLET_ODBC_MEMBER(name) decltype(&::name) name = nullptr;
    BRASKLET_ODBC_CALLS(BRASKLET_ODBC_MEMBER)
#undef BRASKLET_ODBC_MEMBER
};

// The calls, the driver manager loaded at the first; throws OdbcFailure when it cannot be (none
// installed), then again at every later use.
const Calls& calls();

}  // namespace serials::odbc

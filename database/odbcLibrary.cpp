#include "database/odbcLibrary.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <string>

#include "database/databaseTexts.h"
#include "database/odbcCalls.h"

namespace serials::odbc {
namespace {

#ifdef _WIN32

// odbc32 is imported as any system library is.
Calls linked() {
    Calls c;
#define BRASKLET_ODBC_LINKED(name) c.name = &::name;
    BRASKLET_ODBC_CALLS(BRASKLET_ODBC_LINKED)
#undef BRASKLET_ODBC_LINKED
    return c;
}

#else

constexpr const char* kDriverManager = "libodbc.so.2";

// The driver manager loaded and kept for the rest of the process, as a linked one would be; its
// entry points looked up by name. Null where it is not there.
void* driverManager() {
    static void* const library = ::dlopen(kDriverManager, RTLD_NOW | RTLD_GLOBAL);
    return library;
}

Calls loaded() {
    void* const library = driverManager();
    if (!library) throw OdbcFailure("", texts::driverManagerMissing(kDriverManager));
    Calls c;
    bool complete = true;
#define BRASKLET_ODBC_LOOKUP(name)                                        \
    c.name = reinterpret_cast<decltype(c.name)>(::dlsym(library, #name)); \
    complete = complete && c.name;
    BRASKLET_ODBC_CALLS(BRASKLET_ODBC_LOOKUP)
#undef BRASKLET_ODBC_LOOKUP
    if (!complete) throw OdbcFailure("", texts::driverManagerMissing(kDriverManager));
    return c;
}

#endif

}  // namespace

const Calls& calls() {
#ifdef _WIN32
    static const Calls c = linked();
#else
    static const Calls c = loaded();  // a throw leaves it to be tried again
#endif
    return c;
}

}  // namespace serials::odbc

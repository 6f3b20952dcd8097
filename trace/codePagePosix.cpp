// decodeCodePage on the host: iconv's tables under the code page's Windows name (CP936,
// CP1252), for the portable tests and benchmarks.
#include <iconv.h>

#include <cerrno>
#include <memory>

#include "trace/codePage.h"

namespace trace {
namespace {

struct IconvCloser {
    void operator()(iconv_t* cd) const {
        iconv_close(*cd);
        delete cd;
    }
};

}  // namespace

std::optional<std::string> decodeCodePage(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return std::string();
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t opened = iconv_open("UTF-8", name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const std::unique_ptr<iconv_t, IconvCloser> cd(new iconv_t(opened));
    std::string in(bytes);
    std::string out(bytes.size() * 4, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(*cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace trace

// The benchmarks' phone: takes every serial at once and reads it back as sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serials/serialList.h"

struct InstantPhone : serials::PhoneWrite {
    bool write(std::string_view serial) override {
        held = serial;
        return true;
    }
    std::optional<serials::PhoneSerial> read() override { return serials::PhoneSerial{held, true}; }
    void pause(unsigned) override {}
    std::string held;
};

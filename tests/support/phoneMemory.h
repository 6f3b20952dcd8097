// The memory of the list tests' phones: the last serial a phone took, read back as it was sent.
#pragma once

#include <optional>
#include <string>

#include "serials/serialList.h"

struct PhoneMemory : serials::PhoneWrite {
    std::optional<std::string> held;
    std::optional<serials::PhoneSerial> read() override {
        if (!held) return std::nullopt;
        return serials::PhoneSerial{*held, true};
    }
    void pause(unsigned) override {}
};

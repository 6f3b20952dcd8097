// The parts of the console behind TForm1's controls: the phone port and each folder's handlers
// with their state. Only the window's own files include this; form.h does not.
#pragma once

#include "app/shell.h"
#include "commands/phoneCommands.h"
#include "device/libraryPort.h"
#include "notifications/phoneReports.h"
#include "provisioning/serialCommands.h"

struct ConsoleParts {
    ConsoleParts(FormView& form, commands::PhoneCommands::Clock clock)
        : shell(form, phone), commands(form, phone, std::move(clock)), reports(form, phone), serials(form, phone) {}

    LibraryPort phone;
    Shell shell;
    commands::PhoneCommands commands;
    notifications::PhoneReports reports;
    serials::SerialCommands serials;
};

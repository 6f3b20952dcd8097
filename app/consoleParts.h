// The parts of the console behind TForm1's controls: the phone port and each folder's handlers
// with their state. Only the window's own files include this; form.h does not.
//
// The event log sees the console through its seams: the handlers get the traced port (every
// library call and pause) and the traced view (what a message changes), and the window's
// dispatch hands each message to `messages`.
#pragma once

#include <windows.h>

#include "app/layout.h"
#include "app/shell.h"
#include "commands/phoneCommands.h"
#include "device/libraryPort.h"
#include "notifications/phoneReports.h"
#include "provisioning/serialCommands.h"
#include "trace/messageTrace.h"
#include "trace/tracedPort.h"
#include "trace/tracedView.h"

struct ConsoleParts {
    ConsoleParts(FormView& form, commands::PhoneCommands::Clock clock, trace::EventLog& log)
        : view(form, designerName),
          phone(library, log, GetACP()),
          messages(log, view, GetACP()),
          shell(view, phone),
          commands(view, phone, std::move(clock)),
          reports(view, phone),
          serials(view, phone, log) {}

    static const char* designerName(ControlId id) {
        const ControlEntry* entry = entryOf(id);
        return entry ? entry->name : "?";
    }

    LibraryPort library;
    trace::TracedView view;
    trace::TracedPort phone;
    trace::MessageTrace messages;
    Shell shell;
    commands::PhoneCommands commands;
    notifications::PhoneReports reports;
    serials::SerialCommands serials;
};

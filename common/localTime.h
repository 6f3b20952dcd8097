// A local date and time to the second, as the console's clock gives it.
#pragma once

struct LocalTime {
    int year, month, day, hour, minute, second;
};

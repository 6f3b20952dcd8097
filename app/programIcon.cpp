#include "app/programIcon.h"

#include "resources/ids.h"

HICON programIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    if (const HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(BRASKLET_ICON), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED)) {
        return static_cast<HICON>(icon);
    }
    return LoadIconW(nullptr, IDI_APPLICATION);
}

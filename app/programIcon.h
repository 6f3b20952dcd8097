// The program's own icon for the window class.
#pragma once

#include <windows.h>

// The icon of `instance` (resources/ids.h) at the system's size for the metrics given
// (SM_CXICON/SM_CYICON, SM_CXSMICON/SM_CYSMICON), or the system's application icon where the
// module has none. Shared icons: the system owns them, nothing is destroyed.
HICON programIcon(HINSTANCE instance, int widthMetric, int heightMetric);

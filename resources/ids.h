// The resource ids the programs' .rc files (resources/program.rc.in) and their code share.
#pragma once

// Each program's icon: the first icon group, the one the shell shows for the file.
#define BRASKLET_ICON 1

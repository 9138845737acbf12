// The program's version and the title that its windows and message boxes
// carry.
#pragma once

#include <QString>

namespace korvane::platform {

// The version shown in the title and the about box.
inline constexpr char kProgramVersion[] = "3.0";

// Returns "Korvane V" followed by the program version: "Korvane V3.0".
inline QString applicationTitle() {
    return QStringLiteral("Korvane V") + QLatin1String(kProgramVersion);
}

}  // namespace korvane::platform

// Inside the platform layer only: a Windows-style font as a Qt font.
#pragma once
#include <QFont>

#include "platform/gfx/dc.h"

namespace plat {

QFont ToQFont(const Font& f);

}  // namespace plat

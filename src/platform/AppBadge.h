#pragma once

namespace brevanto {

// The number on the application's icon. The Linux desktops have no common badge, so here it is
// only remembered; a platform with one shows it.
class AppBadge {
public:
    static void setCount(int count);
    static int count();
};

} // namespace brevanto

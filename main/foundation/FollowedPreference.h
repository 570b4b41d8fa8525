#pragma once

#include <optional>
#include <utility>

// A preference as a view last followed it. OK and Apply of the preferences
// signal every group, changed or not: a view takes a signalled value only
// where it differs from what it followed before (always the first time), so
// what its user set on the view meanwhile stays, and the view counts as
// changed only by what changed.
template<typename T> class FollowedPreference
{
public:
    // Follows `now`; true when it differs from what was followed before, or
    // nothing was.
    bool follow(const T &now)
    {
        if (m_followed && *m_followed == now)
            return false;
        m_followed = now;
        return true;
    }

    // Follows `now` and gives back what was followed before (none the first
    // time), for a view that takes a record setting by setting.
    std::optional<T> replace(const T &now) { return std::exchange(m_followed, now); }

private:
    std::optional<T> m_followed;
};

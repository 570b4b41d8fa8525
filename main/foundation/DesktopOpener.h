#pragma once

#include <QString>

#include <functional>

class QUrl;

// Hands a local file or a web address to the desktop's launcher without
// waiting for it. On a desktop with xdg-open on the PATH, the launcher's own
// end tells whether the file opened: xdg-open that finds no application for
// the file prints why ("no method available for opening ...") and exits with
// an error status, where merely starting it would look like success.
// Elsewhere the platform's opener answers at once (QDesktopServices).
namespace DesktopOpener {

// How long the launcher's end is awaited. A launcher still running then is
// taken to show the file: xdg-open on a desktop it does not know runs the
// viewer it found and waits until the user closes it.
inline constexpr int launcherWatchMs = 15000;

using Done = std::function<void(bool opened)>;

// Opens path with the desktop's launcher; done is called once, from the
// event loop, with whether the file was taken. A launcher that could not
// start, crashed or ended with an error status did not take it; what it
// printed is logged with its exit status.
void open(const QString &path, Done done);
// The same for an address: a web page goes to the desktop's browser.
void open(const QUrl &url, Done done);

} // namespace DesktopOpener

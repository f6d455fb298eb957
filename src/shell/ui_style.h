// Fonts and colours of the window. Segoe UI and Consolas are the Windows
// faces; elsewhere the system's sans-serif and monospace stand in for them.
#pragma once

#include <QColor>
#include <QFont>

namespace kirna::shell {

// Segoe UI when installed, else the system's sans-serif, at `points`.
QFont ui_font(int points, bool bold = false);
// Consolas when installed, else the system's monospace, at `points`.
QFont log_font(int points);

namespace colour {
inline const QColor kBackground{0xf1, 0xf5, 0xf9};   // #f1f5f9: window and main area
inline const QColor kPanel{0xff, 0xff, 0xff};        // white frames and header
inline const QColor kTitle{0x0f, 0x17, 0x2a};        // #0f172a: "KIRNA POS AGENT"
inline const QColor kStatus{0x10, 0xb9, 0x81};       // #10b981: the status line
inline const QColor kLogText{0xa5, 0xf3, 0xfc};      // #a5f3fc
inline const QColor kLogBackground{0x1e, 0x29, 0x3b};  // #1e293b
inline const QColor kButtonLight{0xf1, 0xf5, 0xf9};  // #f1f5f9: "Bersihkan Log"
inline const QColor kButtonGrey{0xcb, 0xd5, 0xe1};   // #cbd5e1: "Hide to Tray"
inline const QColor kTrayFallback{0x25, 0x63, 0xeb};  // #2563eb: tray square without app.ico
}  // namespace colour

}  // namespace kirna::shell

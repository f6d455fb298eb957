// The tray icon: app.ico beside the program (a plain #2563eb square when the
// file is missing), the tooltip with version and port, and the menu
// "Tampilkan" (also a click on the icon) and "Keluar dari Agent...". The
// menu's actions are queued for the GUI thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>
#include <QString>

class QSystemTrayIcon;

namespace kirna::shell {

class AgentApp;

struct TrayImage {
  std::optional<QIcon> icon;  // nullopt when the file exists but cannot be read
  std::string failure;        // why it could not be read
};

inline constexpr int kTrayFallbackSize = 64;

// Every image in `ico` as one icon; the fallback square when the file is not
// there.
TrayImage load_tray_image(const std::filesystem::path& ico);

// "Kirna Print Agent v1.4.0 (port 7778)".
QString tray_tooltip();

// The tray icon, or null when the desktop has no tray or `image` could not
// be read ("Tray gagal: …" then goes to standard output).
std::unique_ptr<QSystemTrayIcon> pasang_tray(AgentApp& app, const TrayImage& image);

}  // namespace kirna::shell

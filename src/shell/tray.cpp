/*
 * Builds the tray icon and wires its menu and clicks to the AgentApp. load_tray_image yields a
 * TrayImage that pasang_tray takes. pasang_tray returns null instead of failing when there is no
 * tray or no image, and the caller owns the icon it returns.
 */
#include "shell/tray.h"

#include <iostream>

#include <QAction>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell/ui_style.h"

namespace kirna::shell {

TrayImage load_tray_image(const std::filesystem::path& ico) {
  std::error_code error;
  // A missing file, or an error while checking for it, gives the fallback square; only an
  // unreadable file that exists reports a failure.
  if (!std::filesystem::exists(ico, error)) {
    QPixmap square(kTrayFallbackSize, kTrayFallbackSize);
    square.fill(colour::kTrayFallback);
    return {QIcon(square), {}};
  }
  QImageReader reader(QString::fromStdString(ico.string()));
  QIcon icon;
  // One pixmap per image of a multi-size .ico; the first null image ends the loop.
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) {
    return {std::nullopt, ico.string() + ": " + reader.errorString().toStdString()};
  }
  return {icon, {}};
}

QString tray_tooltip() {
  return QString("%1 v%2 (port %3)")
      .arg(settings::APP_NAME, settings::APP_VERSION)
      .arg(settings::CFG.get(&settings::Settings::PORT));
}

std::unique_ptr<QSystemTrayIcon> pasang_tray(AgentApp& app, const TrayImage& image) {
  // No tray: null with nothing printed, unlike an unreadable image.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  if (!image.icon) {
    std::cout << "Tray gagal: " << image.failure << std::endl;
    return nullptr;
  }
  auto tray = std::make_unique<QSystemTrayIcon>(*image.icon);
  tray->setObjectName("KirnaPrintAgent");
  tray->setToolTip(tray_tooltip());

  // The menu belongs to the icon; both live as long as the window.
  auto* menu = new QMenu;
  // The menu has no parent, so this connection deletes it after the icon is gone.
  QObject::connect(tray.get(), &QObject::destroyed, menu, &QObject::deleteLater);
  QAction* show = menu->addAction("Tampilkan");
  menu->setDefaultAction(show);
  QAction* quit = menu->addAction("Keluar dari Agent...");
  // Queued: the menu's own event handling finishes before the window acts.
  QObject::connect(show, &QAction::triggered, &app, [&app] { app.tampilkan(); }, Qt::QueuedConnection);
  QObject::connect(quit, &QAction::triggered, &app, [&app] { app.minta_keluar(); }, Qt::QueuedConnection);
  QObject::connect(
      tray.get(), &QSystemTrayIcon::activated, &app,
      [&app](QSystemTrayIcon::ActivationReason reason) {
        // Context clicks are left to the menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) app.tampilkan();
      },
      Qt::QueuedConnection);
  tray->setContextMenu(menu);
  tray->show();
  return tray;
}

}  // namespace kirna::shell

#pragma once

#include <QIcon>

// How the running viewer presents itself to the desktop: the application icon of every window
// and the desktop entry it belongs to (olvview.desktop, installed with the program).
class TDesktopIdentity {
 public:
  static constexpr const char *DesktopFileName = "olvview";

  // The application icon in every size the program carries (16, 32, 48 and 256 pixels).
  static QIcon ApplicationIcon();
  // Sets the icon and the desktop entry for the whole application.
  static void Apply();
};

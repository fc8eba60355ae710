#include "ITextPaneHost.h"

#include <QDesktopServices>
#include <QUrl>

#include "ShellTools.h"

void ITextPaneHost::ShellOpen(const QString &address) {
  // Links come from documents: they are opened by the desktop's handler for their kind, and a
  // link to a program or a launcher only after the user says so.
  const QUrl url = QUrl::fromUserInput(address);
  if (url.isLocalFile() && !MyTools::ConfirmOpenFile(url.toLocalFile())) return;
  QDesktopServices::openUrl(url);
}

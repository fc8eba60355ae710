/*
 * Asks a running viewer for its open document over the instance channel, picking its window out of
 * all viewer windows by process id.
 */
#include "ViewerProcess.h"

#include "TInstanceChannel.h"

QString OpenPathOf(qint64 pid) {
  TInstanceChannel asker(nullptr);
  for (const TPeerWindow &window :
       TInstanceChannel::EnumWindows(QString::fromLatin1(TInstanceChannel::ViewerClass))) {
    if (window.pid != pid) continue;
    const auto answer = asker.Send(window, TInstanceChannel::MsgOpenDocumentPath);
    return answer && answer->value ? answer->text : QString();
  }
  return QString();
}

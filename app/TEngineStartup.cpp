/*
 * Turns the executable's folder into the engine's full path, binds the engine from the package or
 * from that path, and compares its version number with the minimum.
 */
#include "TEngineStartup.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "TVSK_DllWrapper.h"

QString TEngineStartup::EnginePath(const QString &folder) {
  // Trailing separators are cut first, so /opt/app and /opt/app// both give /opt/app/vsk.so, and /
  // gives /vsk.so.
  QString base = QDir::toNativeSeparators(folder);
  while (base.endsWith(QDir::separator())) base.chop(1);
  return base + QDir::separator() + QLatin1String(EngineFileName);
}

std::unique_ptr<TVSK_DllWrapper> TEngineStartup::LoadEngine(const QString &folder,
                                                            const TSelfViewerStart &selfViewer) {
  std::unique_ptr<TVSK_DllWrapper> engine;
  if (selfViewer) engine = selfViewer();
  if (!engine) {
    engine = std::make_unique<TVSK_DllWrapper>(QFile::encodeName(EnginePath(folder)).toStdString());
  }
  if (!engine) throw std::runtime_error("Fails to load required 'VSK.DLL' ");
  return engine;
}

bool TEngineStartup::IsTooOld(const TVSK_DllWrapper &engine) {
  return engine._get_version() < MinimumVersion;
}

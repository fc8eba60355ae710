// A library planted beside a self-viewing executable by the isolation tests: a real Qt image
// plugin (so Qt would load it from any plugin folder it searches) that, once loaded by anyone,
// writes a marker file beside itself named after itself with ".ran" appended. The same file is
// planted as vsk.so and olv_webengine.so.
#include <QImageIOPlugin>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

__attribute__((constructor)) void WriteMarker() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&WriteMarker), &info) == 0 || !info.dli_fname) return;
  const std::string marker = std::string(info.dli_fname) + ".ran";
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

}  // namespace

class TPlantedImagePlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "planted_plugin.json")
 public:
  Capabilities capabilities(QIODevice *, const QByteArray &) const override { return {}; }
  QImageIOHandler *create(QIODevice *, const QByteArray &) const override { return nullptr; }
};

#include "planted_plugin.moc"

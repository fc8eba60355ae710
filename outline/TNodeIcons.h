#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

class QTreeWidgetItem;
class TNodeIconDelegate;
class TOutline;
class __TViewerOptions;

// The node icons of the open document: the icon scheme's images first, then the document's
// custom icons, each found by name. Loaded once per opened document; the image of a node is
// looked up afresh whenever the tree paints it, since a protected item changes its image when
// it is opened. The tree shows them through TNodeIconDelegate while they are attached.
class TNodeIcons {
 public:
  static constexpr const char *SchemeListFile = "treeicons.txt";

  // Neither pointer is owned; both outlive this object. Gives the outline's tree the delegate
  // that paints the icons.
  TNodeIcons(TOutline *outline, __TViewerOptions *options);
  ~TNodeIcons();
  TNodeIcons(const TNodeIcons &) = delete;
  TNodeIcons &operator=(const TNodeIcons &) = delete;

  // Builds the images and both name lists for the open document and attaches them when
  // "TreeIconsVisible" is set. Returns whether the tree shows images.
  bool LoadNodeIcons();
  // Empties the images and both name lists and detaches them.
  void DropNodeIcons();
  // Shows or hides the images as they were loaded ("TreeIconsVisible" changed).
  void SetAttached(bool attached);
  bool Attached() const { return FAttached; }

  // The image index of node, or -1 for none.
  int NodeIconIndex(QTreeWidgetItem *node) const;
  // The image a node of image index shows while selected: the scheme's next image for a scheme
  // icon, the same image for a custom icon, -2 for none.
  int SelectedIndex(int index) const;
  // The image at index; a null icon outside the list.
  QIcon Image(int index) const { return FImages.value(index); }
  int ImageCount() const { return static_cast<int>(FImages.size()); }
  const QStringList &SchemeNames() const { return FSchemeNames; }
  const QStringList &CustomNames() const { return FCustomNames; }

  // The names of a scheme list file, pairs in order; empty when the file cannot be read.
  static QStringList ReadSchemeList(const QString &path);
  // The icon number named by a custom icon file, -1 when the name does not qualify: the
  // extension ".bmp" in any case and a base name that is a hexadecimal number without
  // leading zeros.
  static int CustomIconNumber(const QString &fileName);
  // A bitmap file as a 16 by 16 icon: the colour of its bottom-left pixel made transparent,
  // cut (not scaled) to 16 by 16 from the top left. A null icon when the file cannot be read.
  // A file beside it named with "@2x" before the extension gives the image for doubled pixel
  // ratios, cut to 32 by 32.
  static QIcon LoadBitmapIcon(const QString &path);

 private:
  void LoadSchemeIcons();
  void LoadCustomIcons();

  TOutline *FOutline;
  __TViewerOptions *FOptions;
  QList<QIcon> FImages;
  QStringList FSchemeNames;
  QStringList FCustomNames;
  bool FAttached = false;
  QPointer<TNodeIconDelegate> FDelegate;  // owned by the tree
};

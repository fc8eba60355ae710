#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Renders Markdown (CommonMark with tables, strike-through and task lists, parsed by md4c) as the
// RTF of a note: headings, paragraphs, emphasis, strong, code in a monospaced face, block quotes
// and lists indented, tables as RTF tables, rules, links as HYPERLINK fields, and pictures
// embedded. Raw HTML is left out: the text pane cannot show it.
class TMarkdownRtf {
 public:
  // What a link's destination becomes in the note (the destination as written, entities
  // decoded); returning it unchanged is fine.
  using TLinkTarget = std::function<QString(const QString &destination)>;
  // The picture a source names, as PNG or JPEG bytes (jpeg set for JPEG); false when there is
  // none, and the picture's alternative text is shown in brackets instead.
  using TPicture = std::function<bool(const QString &source, QByteArray &data, bool &jpeg)>;

  static QByteArray Render(const QByteArray &markdown, const TLinkTarget &linkTarget,
                           const TPicture &picture);
  // The text of the first heading, or an empty text when there is none.
  static QString FirstHeading(const QByteArray &markdown);
};

#include "app/colors.h"

#include "toolbars/core/colormath.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

namespace qel {

namespace {
constexpr double kReadableText = 4.5;
constexpr double kReadableHint = 3.0;
} // namespace

bool IsDesktopTextColor(TColor fontColor) { return fontColor < 0 || fontColor == clNone || fontColor == clDefault; }

QColor ReadableTextColor(TColor fontColor, const QColor &background) {
  const QColor desktop = QGuiApplication::palette().color(QPalette::Text);
  if (!IsDesktopTextColor(fontColor)) return ShownChosenColor(TColorToQColor(fontColor), background);
  const QColor text = TColorToQColor(fontColor, desktop);
  if (!background.isValid()) return text;
  return TColorToQColor(toolbars::ReadableText(QColorToTColor(text), QColorToTColor(background), kReadableText));
}

QColor ShownChosenColor(const QColor &color, const QColor &background) {
  if (!color.isValid() || !background.isValid()) return color;
  return TColorToQColor(
      toolbars::ReadableHue(QColorToTColor(color), QColorToTColor(background), toolbars::ReadableItemContrast));
}

namespace {

// The colours the style paints where a combo box's text goes: its face
// drawn without text, its text area read back (a raised face is shaded
// lighter than the button colour it is made from). None for other widgets,
// whose face is the plain colour they are given.
QList<QColor> DrawnFaceColors(QWidget *w) {
  auto *combo = qobject_cast<QComboBox *>(w);
  if (!combo) return {};
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  opt.rect = QRect(QPoint(), QSize(160, combo->sizeHint().height()));
  QImage image(opt.rect.size(), QImage::Format_RGB32);
  image.fill(combo->palette().color(QPalette::Window));
  {
    QPainter p(&image);
    combo->style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, combo);
  }
  const QRect area = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                         .intersected(image.rect());
  QRgb lightest = 0, darkest = 0;
  double most = -1, least = 100;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      const double l = toolbars::ContrastRatio(QColorToTColor(QColor(c)), 0x000000);
      if (l > most) most = l, lightest = c;
      if (l < least) least = l, darkest = c;
    }
  if (most < 0) return {};
  return {QColor(lightest), QColor(darkest)};
}

} // namespace

void MakeHintTextReadable(QWidget *w, QPalette::ColorRole face) {
  const QList<QColor> drawn = DrawnFaceColors(w);
  QPalette pal = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor back = pal.color(g, face);
    QColor hint = pal.color(g, QPalette::PlaceholderText);
    // A half-transparent hint shows as its blend with the face.
    const double a = hint.alphaF();
    hint = QColor::fromRgbF(hint.redF() * a + back.redF() * (1 - a), hint.greenF() * a + back.greenF() * (1 - a),
                            hint.blueF() * a + back.blueF() * (1 - a));
    TColor readable = toolbars::ReadableHue(QColorToTColor(hint), QColorToTColor(back), kReadableHint);
    // Where the style paints a face of its own (a shaded combo box), the
    // hint reads on the lightest and the darkest of what it paints.
    for (const QColor &c : drawn) readable = toolbars::ReadableHue(readable, QColorToTColor(c), kReadableHint);
    pal.setColor(g, QPalette::PlaceholderText, TColorToQColor(readable));
  }
  w->setPalette(pal);
}

} // namespace qel

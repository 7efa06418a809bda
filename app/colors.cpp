#include "app/colors.h"

#include "toolbars/core/colormath.h"

#include <QGuiApplication>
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

void MakeHintTextReadable(QWidget *w, QPalette::ColorRole face) {
  QPalette pal = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor back = pal.color(g, face);
    QColor hint = pal.color(g, QPalette::PlaceholderText);
    // A half-transparent hint shows as its blend with the face.
    const double a = hint.alphaF();
    hint = QColor::fromRgbF(hint.redF() * a + back.redF() * (1 - a), hint.greenF() * a + back.greenF() * (1 - a),
                            hint.blueF() * a + back.blueF() * (1 - a));
    TColor readable = toolbars::ReadableHue(QColorToTColor(hint), QColorToTColor(back), kReadableHint);
    // The style shades a raised face (a combo box's) up to the light colour:
    // the hint reads there as well.
    readable = toolbars::ReadableHue(readable, QColorToTColor(pal.color(g, QPalette::Light)), kReadableHint);
    pal.setColor(g, QPalette::PlaceholderText, TColorToQColor(readable));
  }
  w->setPalette(pal);
}

} // namespace qel

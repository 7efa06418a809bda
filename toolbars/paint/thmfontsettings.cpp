/*
 * Holds per-item font overrides: tri-state bold, italic, underline and strike-out flags, a size
 * percentage, a colour and a family name. Apply layers these onto an existing QFont and colour.
 * Assign copies settings and fires OnChange only when something actually differs. MeasureFont and
 * MeasureCaption pick the font to measure with and size captions, including rotated ones.
 */
#include "toolbars/paint/thmfontsettings.h"

#include "platform/colorvalue.h"
#include "toolbars/core/tbtext.h"
#include "toolbars/core/thmtypes.h"
#include "toolbars/paint/verticaltext.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace qel::toolbars {

// ThmNoColor means Apply leaves the caller's colour untouched.
TFontSettings::TFontSettings() : FColor(ThmNoColor) {}

bool TFontSettings::operator==(const TFontSettings &other) const {
  return FBold == other.FBold && FItalic == other.FItalic && FUnderline == other.FUnderline &&
         FStrikeOut == other.FStrikeOut && FSize == other.FSize && FColor == other.FColor && FName == other.FName;
}

void TFontSettings::Assign(const TFontSettings &source) {
  // Assigning to itself or from equal settings fires no OnChange, so owners do not repaint
  // needlessly.
  if (&source == this || *this == source)
    return;
  FBold = source.FBold;
  FItalic = source.FItalic;
  FUnderline = source.FUnderline;
  FStrikeOut = source.FStrikeOut;
  FSize = source.FSize;
  FColor = source.FColor;
  FName = source.FName;
  if (OnChange)
    OnChange();
}

// Rounds half up: 9 at 150% gives (1350+50)/100 = 14, while 1 at 40% gives 0.
int ScaledFontSize(int size, int percent) { return (size * percent + 50) / 100; }

void TFontSettings::Apply(QFont &font, TColor &color, TColor face) const {
  // FSize is a percentage. The point size is scaled if it is set, otherwise the pixel size, and a
  // font with neither is left alone.
  if (FSize != 100) {
    // A font never shrinks to nothing: a size that rounds to 0 keeps 1.
    if (font.pointSize() > 0)
      font.setPointSize(std::max(1, ScaledFontSize(font.pointSize(), FSize)));
    else if (font.pixelSize() > 0)
      font.setPixelSize(std::max(1, ScaledFontSize(font.pixelSize(), FSize)));
  }
  if (FColor != ThmNoColor)
    color = face == ThmNoColor ? FColor : ReadableHue(ColorToRGB(FColor), ColorToRGB(face), ReadableItemContrast);
  if (!FName.isEmpty())
    font.setFamily(FName);
  // tsDefault keeps the font's current flag; any other state sets it only for tsTrue.
  const auto apply = [](TTriState state, bool current) { return state == TTriState::tsDefault ? current : state == TTriState::tsTrue; };
  font.setBold(apply(FBold, font.bold()));
  font.setItalic(apply(FItalic, font.italic()));
  font.setUnderline(apply(FUnderline, font.underline()));
  font.setStrikeOut(apply(FStrikeOut, font.strikeOut()));
}

QFont MeasureFont(const TTbrTextMeasure &measure) {
  if (auto *withFont = dynamic_cast<const TTbrFontTextMeasure *>(&measure))
    return withFont->Font();
  // Measures that carry no font fall back to the application font.
  return QGuiApplication::font();
}

QSize MeasureCaption(const QFont &font, const QString &text, bool rotated, bool singleLine) {
  if (text.isEmpty())
    return QSize(0, 0);
  if (rotated) {
    const QFontMetrics metrics(MakeVerticalFont(font));
    // A rotated caption is one line high, so its width is the line height and its height is the
    // advance of the text without ampersands.
    return QSize(metrics.height(), metrics.horizontalAdvance(RemoveAmpersands(text)));
  }
  const QFontMetrics metrics(font);
  const int flags = Qt::TextShowMnemonic | (singleLine ? Qt::TextSingleLine : 0);
  const QRect bounds = metrics.boundingRect(QRect(0, 0, 1, 0), flags, text);
  // The height is never less than one line of the font.
  return QSize(bounds.width(), std::max(bounds.height(), metrics.height()));
}

} // namespace qel::toolbars

#pragma once

#include <QSize>

class QImage;

namespace norvessa {

// The image area a picture is shrunk to fit.
constexpr int kImageAreaWidth = 425;
constexpr int kImageAreaHeight = 289;

// n / d rounded to the nearest whole number, a half to the even neighbour; exact
// for every n >= 0 and d > 0 (no floating point involved).
long long roundHalfEvenDiv(long long n, long long d);

// The whole number by which Reduce divides a picture's sides: the larger of
// width / 425 and height / 289, each rounded half to even. 0 for a picture of at
// most 212 x 144, which needs no shrinking.
int reduceFactor(int width, int height);

// The size Reduce shows a picture at: each side divided by the factor and rounded
// half to even, never below one pixel (a 2000 x 1 strip stays visible). A factor
// of 0 keeps the full size. Never larger than the picture.
QSize reducedSize(QSize full);

// The picture Reduce shows: smoothly scaled to reducedSize. Pictures with a
// colour table (a two-colour one above all) are made full-colour first: scaled
// in their own format they are dithered back to their few colours, and a
// black-and-white picture turns into a stipple.
QImage reducedPicture(const QImage& full);

}  // namespace norvessa

/*
 * Shrinks a picture for display: the image area yields one whole factor, that factor divides both
 * sides, and the picture is scaled to the size that results.
 */
#include "properties/ReduceFactor.h"

#include <algorithm>

#include <QImage>

namespace norvessa {

long long roundHalfEvenDiv(long long n, long long d) {
    const long long q = n / d;
    const long long r = n % d;
    // Compare 2r with d without forming 2r, which could overflow for huge d.
    if (r > d - r) return q + 1;
    // On an exact half, adding q's lowest bit lands on the even neighbour: 5 / 2 gives 2, 7 / 2
    // gives 4.
    if (r == d - r) return q + (q & 1);
    return q;
}

int reduceFactor(int width, int height) {
    const long long a = roundHalfEvenDiv(std::max(width, 0), kImageAreaWidth);
    const long long b = roundHalfEvenDiv(std::max(height, 0), kImageAreaHeight);
    // A 1920 x 1080 picture gives 5 and 4, so 5 is used and it is shown at 384 x 216.
    return static_cast<int>(std::max(a, b));
}

QSize reducedSize(QSize full) {
    const int f = reduceFactor(full.width(), full.height());
    if (f == 0) return full;
    const auto side = [f](int length) {
        if (length <= 0) return 0;
        return static_cast<int>(std::max(1LL, roundHalfEvenDiv(length, f)));
    };
    return QSize(side(full.width()), side(full.height()));
}

QImage reducedPicture(const QImage& full) {
    const QSize size = reducedSize(full.size());
    if (size == full.size()) return full;
    // Like a stored picture, the result has no transparency.
    const bool fewColours = full.colorCount() > 0 || full.depth() < 16;
    const QImage source = fewColours ? full.convertToFormat(QImage::Format_RGB32) : full;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace norvessa

#pragma once

#include <QtGlobal>

namespace zorvu {

// The largest reply each kind of picture download takes, in one table. A larger one fails
// whether its length was announced or it simply kept coming, and leaves nothing where the
// picture would be: the views keep their placeholder. Pictures are made for a screen;
// anything far beyond these sizes is broken or hostile, and other users choose what their
// storage keys hold.
namespace DownloadCap {

// Storage pictures (showcase and description pictures, add-on pictures): the upload side
// shrinks them to 200,000 bytes, so this leaves room for pictures stored by other means.
constexpr qint64 StoragePicture = 4 * 1024 * 1024;
// Pictures named by web addresses: banners, slides, navigation pictures, rich-text
// pictures, avatars in lists and comments, the profile picture.
constexpr qint64 WebPicture = 8 * 1024 * 1024;

} // namespace DownloadCap

} // namespace zorvu

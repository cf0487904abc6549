// Trimming a typed path, and a path's bytes for the core.
#include "ui/widgets/path_text.h"

#include <QFile>

QString TrimControlCharacters(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Build-time tool: writes the lighting tables of every keyboard product.
// Usage: vortan_rhythmlight <data dir> <output dir>
//
// For each Products/<dir>/<dir>_KeyBoed.xml it writes Products/<dir>/rhythmLight.ini: the key groups
// of the animated previews (columns, rows, a serpentine, windmill blades and rings, all found from
// the keys' rectangles), the standard multicolour map (a hue sweep across the board), the key rows of
// the music effects with their default settings, and the music switch. Every offset written is the
// `Effectpos` of a key of the layout. The file is written as the hub's settings objects read it:
// UTF-8, CR LF, quoted comma lists, long lists broken with "\r\n" escapes.

#include <QColor>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Key
{
    int offset = 0;
    double cx = 0;
    double cy = 0;
    int left = 0;
    int right = 0;
    int top = 0;
};

// The keys of the layout's first key layer, and the board's extent.
QVector<Key> readKeys(const QString &path)
{
    QVector<Key> keys;
    QDomDocument doc;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return keys;
    const QDomElement arrs = doc.documentElement().firstChildElement(QStringLiteral("KeyArrs"));
    for (QDomElement k = arrs.firstChildElement(QStringLiteral("SubKey")); !k.isNull();
         k = k.nextSiblingElement(QStringLiteral("SubKey"))) {
        Key key;
        key.offset = k.attribute(QStringLiteral("Effectpos")).toInt();
        const int x = k.attribute(QStringLiteral("x")).toInt();
        const int y = k.attribute(QStringLiteral("y")).toInt();
        const int w = k.attribute(QStringLiteral("width")).toInt();
        const int h = k.attribute(QStringLiteral("height")).toInt();
        key.cx = x + w / 2.0;
        key.cy = y + h / 2.0;
        key.left = x;
        key.right = x + w;
        key.top = y;
        keys.append(key);
    }
    return keys;
}

using Group = QVector<int>;

// Rows of keys by their top edge (a key two rows high belongs to its upper row), top to bottom,
// each left to right.
QVector<QVector<Key>> rowsOf(const QVector<Key> &keys)
{
    QMap<int, QVector<Key>> byY;
    for (const Key &k : keys)
        byY[k.top].append(k);
    QVector<QVector<Key>> rows;
    for (QVector<Key> row : byY) {
        std::sort(row.begin(), row.end(), [](const Key &a, const Key &b) { return a.cx < b.cx; });
        rows.append(row);
    }
    return rows;
}

// Columns one key pitch apart across the board; in each, from top to bottom, the key of every row
// that the column's centre line crosses (or, for a gap, none).
QVector<Group> columnsOf(const QVector<QVector<Key>> &rows, double pitch)
{
    double minX = 1e9, maxX = -1e9;
    for (const auto &row : rows)
        for (const Key &k : row) {
            minX = std::min(minX, double(k.left));
            maxX = std::max(maxX, double(k.right));
        }
    QVector<Group> columns;
    for (double x = minX + pitch / 2; x < maxX; x += pitch) {
        Group column;
        for (const auto &row : rows)
            for (const Key &k : row)
                if (k.left <= x && x < k.right) {
                    column.append(k.offset);
                    break;
                }
        if (!column.isEmpty())
            columns.append(column);
    }
    return columns;
}

Group reversed(Group g)
{
    std::reverse(g.begin(), g.end());
    return g;
}

QString joined(const Group &g, QChar sep = QLatin1Char(','))
{
    QStringList parts;
    for (int o : g)
        parts << QString::number(o);
    return parts.join(sep);
}

// A value as the settings reader expects it: quoted when it holds a comma.
QString iniValue(const QString &text)
{
    return text.contains(QLatin1Char(',')) ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

// A long list, quoted, broken every `perLine` items with "\r\n" escapes.
QString brokenList(const QStringList &items, int perLine)
{
    QString out = QStringLiteral("\"");
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
            if (i % perLine == 0)
                out += QStringLiteral("\\r\\n");
        }
        out += items.at(i);
    }
    return out + QLatin1Char('"');
}

class IniWriter
{
public:
    void section(const QString &name)
    {
        if (!m_text.isEmpty())
            m_text += QStringLiteral("\r\n");
        m_text += QLatin1Char('[') + name + QStringLiteral("]\r\n");
    }
    void raw(const QString &key, const QString &value) { m_text += key + QLatin1Char('=') + value + QStringLiteral("\r\n"); }
    void value(const QString &key, const QString &text) { raw(key, iniValue(text)); }
    void rows(const QVector<QString> &rows)
    {
        value(QStringLiteral("Index_numble"), QString::number(rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            value(QStringLiteral("RowButton_%1").arg(i + 1), rows.at(i));
    }
    void groups(const QVector<Group> &groups)
    {
        QVector<QString> rows;
        for (const Group &g : groups)
            rows << joined(g);
        this->rows(rows);
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

double pitchOf(const QVector<QVector<Key>> &rows)
{
    // The narrowest key: the board's unit.
    double pitch = 1e9;
    for (const auto &row : rows)
        for (const Key &k : row)
            pitch = std::min(pitch, double(k.right - k.left));
    return pitch + 4; // the gap between caps
}

// Keys grouped into rings around a centre, one ring per key pitch of distance.
QVector<Group> ringsAround(const QVector<Key> &keys, double cx, double cy, double pitch, int count)
{
    QVector<Group> rings(count);
    for (const Key &k : keys) {
        const double d = std::hypot((k.cx - cx) / pitch, (k.cy - cy) / pitch);
        const int ring = std::min(count - 1, int(std::lround(d)));
        rings[ring].append(k.offset);
    }
    rings.erase(std::remove_if(rings.begin(), rings.end(), [](const Group &g) { return g.isEmpty(); }), rings.end());
    return rings;
}

const Key *nearestKey(const QVector<Key> &keys, double x, double y)
{
    const Key *best = nullptr;
    double bestD = 1e18;
    for (const Key &k : keys) {
        const double d = std::hypot(k.cx - x, k.cy - y);
        if (d < bestD) {
            bestD = d;
            best = &k;
        }
    }
    return best;
}

QByteArray tablesFor(const QVector<Key> &keys)
{
    const QVector<QVector<Key>> rows = rowsOf(keys);
    const double pitch = pitchOf(rows);
    const QVector<Group> columns = columnsOf(rows, pitch);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Key &k : keys) {
        minX = std::min(minX, k.cx);
        maxX = std::max(maxX, k.cx);
        minY = std::min(minY, k.cy);
        maxY = std::max(maxY, k.cy);
    }
    const double midX = (minX + maxX) / 2;
    const double midY = (minY + maxY) / 2;
    QVector<Group> rowGroups;
    for (const auto &row : rows) {
        Group g;
        for (const Key &k : row)
            g << k.offset;
        rowGroups << g;
    }

    IniWriter ini;

    // ---- music effects ----
    // Audio_dance_Soft: one row per column, bottom to top, its keys paired into groups.
    ini.section(QStringLiteral("Audio_dance_Soft"));
    {
        QVector<QString> out;
        for (const Group &c : columns) {
            const Group up = reversed(c);
            QStringList pairs;
            for (int i = 0; i < up.size(); i += 2)
                pairs << joined(up.mid(i, 2));
            out << pairs.join(QLatin1Char('|'));
        }
        ini.rows(out);
    }
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("25"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("0,160,255"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("true"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("100"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("20"));
    ini.value(QStringLiteral("other"), QStringLiteral("音频轻舞-轻柔"));

    // Dazzling_rock: the key rows from the bottom up.
    ini.section(QStringLiteral("Dazzling_rock"));
    ini.groups(QVector<Group>(rowGroups.rbegin(), rowGroups.rend()));
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("40"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("255,0,0"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("true"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("100"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("0"));
    ini.value(QStringLiteral("other"), QStringLiteral("光彩夺目-摇滚"));

    // Clouds_Rise_and_snow_fly: the columns, each from the bottom up.
    ini.section(QStringLiteral("Clouds_Rise_and_snow_fly"));
    {
        QVector<Group> up;
        for (const Group &c : columns)
            up << reversed(c);
        ini.groups(up);
    }
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("30"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("23,193,23"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("true"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("100"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("0"));
    ini.value(QStringLiteral("other"), QStringLiteral("云起雪飞-常规"));

    // Light_Field_Change: no rows of its own.
    ini.section(QStringLiteral("Light_Field_Change"));
    ini.value(QStringLiteral("Index_numble"), QStringLiteral("1"));
    ini.value(QStringLiteral("RowButton_1"), QStringLiteral("All"));
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("35"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("95,0,198"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("false"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("0"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("0"));
    ini.value(QStringLiteral("other"), QStringLiteral("光场变化-人声"));

    // The_gurgling_stream: the columns from left to right, each from the bottom up.
    ini.section(QStringLiteral("The_gurgling_stream"));
    {
        QVector<Group> up;
        for (const Group &c : columns)
            up << reversed(c);
        ini.groups(up);
    }
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("50"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("0,212,255"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("false"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("0"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("10"));
    ini.value(QStringLiteral("other"), QStringLiteral("溪水涛涛-常规"));

    // Blooming_passion: four blossoms, each its rings growing from one key outwards.
    ini.section(QStringLiteral("Blooming_passion"));
    {
        QVector<QString> out;
        const double xs[4] = {0.2, 0.4, 0.6, 0.8};
        const double ys[4] = {0.35, 0.65, 0.35, 0.65};
        for (int i = 0; i < 4; ++i) {
            const Key *centre = nearestKey(keys, minX + xs[i] * (maxX - minX), minY + ys[i] * (maxY - minY));
            QStringList parts;
            for (const Group &ring : ringsAround(keys, centre->cx, centre->cy, pitch, 6))
                parts << joined(ring);
            out << parts.join(QLatin1Char('|'));
        }
        ini.rows(out);
    }
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("60"));
    ini.value(QStringLiteral("LabelColorMap"), QStringLiteral("255,0,138"));
    ini.value(QStringLiteral("MColour"), QStringLiteral("true"));
    ini.value(QStringLiteral("SliderGain"), QStringLiteral("100"));
    ini.value(QStringLiteral("SliderSmooth"), QStringLiteral("0"));
    ini.value(QStringLiteral("other"), QStringLiteral("百花争艳-激情"));

    ini.section(QStringLiteral("AudioParam"));
    // Music lighting ships switched on, so the first music effect a user picks starts the capture;
    // from then on the lighting page writes the user's choice (false for the "off" row).
    ini.value(QStringLiteral("OPen"), QStringLiteral("true"));
    ini.value(QStringLiteral("DefaultAudio"), QStringLiteral("Audio_dance_Soft"));
    ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("30"));
    ini.value(QStringLiteral("EditTime"), QStringLiteral("false"));

    // ---- previews of the built-in effects ----
    const auto effect = [&](const char *name, const char *other) {
        ini.section(QLatin1String(name));
        ini.value(QStringLiteral("other"), QString::fromUtf8(other));
        ini.value(QStringLiteral("GrabAudioTime"), QStringLiteral("30"));
    };
    effect("RESPIRE", "呼吸模式");
    ini.value(QStringLiteral("Index_numble"), QStringLiteral("1"));
    effect("RAINBOW", "梦幻彩虹");
    ini.value(QStringLiteral("Index_numble"), QStringLiteral("1"));
    for (const auto &none : {std::make_pair("FLASH_AWAY", "一触即发"), std::make_pair("RAINBOW_WHEEL", "彩虹轮盘"),
                             std::make_pair("RIPPLES_SHINING", "涟漪扩散"), std::make_pair("SHADOW_DISAPPEAR", "踏雪无痕"),
                             std::make_pair("REACTION", "如影随形")}) {
        effect(none.first, none.second);
        ini.value(QStringLiteral("Index_numble"), QStringLiteral("-1"));
    }

    effect("RAINDROPS", "雨中漫步");
    ini.groups(columns); // each column falls from top to bottom

    effect("STARS_TWINKLE", "繁星点点");
    ini.value(QStringLiteral("Index_numble"), QStringLiteral("-1"));
    {
        QStringList all;
        for (const Key &k : keys)
            all << QString::number(k.offset);
        ini.raw(QStringLiteral("RowButton_1"), brokenList(all, 16));
    }

    // Two snake paths: through the rows in a serpentine from the top, then through the columns in a
    // serpentine from the right.
    effect("RETRO_SNAKE", "川流不息");
    {
        Group a;
        for (int r = 0; r < rowGroups.size(); ++r)
            a += r % 2 == 0 ? rowGroups.at(r) : reversed(rowGroups.at(r));
        Group b;
        for (int c = columns.size() - 1, n = 0; c >= 0; --c, ++n)
            b += n % 2 == 0 ? reversed(columns.at(c)) : columns.at(c);
        ini.groups({a, b});
    }

    effect("NEON_STREAM", "随波逐流");
    {
        // Streams across the board: the columns, taken two at a time on a wide board so that no
        // more than 17 streams follow each other.
        const int step = columns.size() > 17 ? 2 : 1;
        QVector<Group> streams;
        for (int c = 0; c < columns.size(); c += step)
            streams << columns.at(c) + (step == 2 && c + 1 < columns.size() ? columns.at(c + 1) : Group());
        ini.groups(streams);
    }

    effect("SINE_WAVE", "正弦光波");
    ini.groups(columns);

    effect("ROTATING_WINDMILL", "旋转风车");
    {
        QVector<Group> blades(8);
        for (const Key &k : keys) {
            const double angle = std::atan2((k.cy - midY) * 2.0, k.cx - midX); // the board is wide: widen its height
            const int blade = int(std::floor((angle + M_PI) / (2 * M_PI) * 8)) % 8;
            blades[blade].append(k.offset);
        }
        ini.groups(blades);
    }

    effect("COLORFUL_WATERFALL", "七彩瀑布");
    ini.groups(rowGroups);

    effect("BLOSSOMING", "花开富贵");
    {
        const Key *centre = nearestKey(keys, midX, midY);
        ini.groups(ringsAround(keys, centre->cx, centre->cy, pitch, 10));
    }

    // ---- the standard multicolour map: a hue sweep from left to right ----
    ini.section(QStringLiteral("STANDARMCOLOURMAP"));
    {
        QVector<int> map(520, 0);
        const int header[8] = {0x06, 0x88, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02};
        for (int i = 0; i < 8; ++i)
            map[i] = header[i];
        for (const Key &k : keys) {
            if (k.offset < 8 || k.offset + 2 >= 520)
                continue;
            const double t = maxX > minX ? (k.cx - minX) / (maxX - minX) : 0;
            const QColor c = QColor::fromHsv(int(t * 300) % 360, 255, 255);
            map[k.offset] = c.red();
            map[k.offset + 1] = c.green();
            map[k.offset + 2] = c.blue();
        }
        QStringList items;
        for (int b : map)
            items << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        ini.raw(QStringLiteral("Buffs"), brokenList(items, 32));
        ini.value(QStringLiteral("other"), QStringLiteral("标准彩色"));
    }
    return ini.bytes();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vortan_rhythmlight <data dir> <output dir>\n");
        return 2;
    }
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QDir products(dataDir + QStringLiteral("/Products"));
    int written = 0;
    for (const QString &dir : products.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString layout = products.filePath(dir + QLatin1Char('/') + dir + QStringLiteral("_KeyBoed.xml"));
        if (!QFile::exists(layout))
            continue;
        const QVector<Key> keys = readKeys(layout);
        if (keys.isEmpty()) {
            std::fprintf(stderr, "rhythmlight: no keys in %s\n", qPrintable(layout));
            return 1;
        }
        const QString target = outDir + QStringLiteral("/Products/") + dir + QStringLiteral("/rhythmLight.ini");
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(tablesFor(keys)) < 0) {
            std::fprintf(stderr, "rhythmlight: cannot write %s\n", qPrintable(target));
            return 1;
        }
        ++written;
    }
    std::printf("rhythmlight: %d lighting tables written\n", written);
    return 0;
}

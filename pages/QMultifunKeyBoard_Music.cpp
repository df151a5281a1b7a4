// The on-screen keyboard's music mode: the settings the lighting page's music tab hands over, and
// each captured spectrum turned into a colour frame for the keys and a wired keyboard. The drawing
// itself is the visualiser's (MusicVisualiser); the board shows and sends what it draws.

#include "QMultifunKeyBoard.h"

#include "QMultifunKeyButton.h"
#include "base/CurrentProduct.h"
#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"

#include <QElapsedTimer>
#include <QSettings>

#include <cstring>
#include <memory>

namespace {

// The pace of the frames runs on the wall clock: it stands for the time a frame took on its way.
qint64 musicClockMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString rhythmLightPath()
{
    const QString folder = productFolderPath(currentProductName());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/rhythmLight.ini");
}

} // namespace

// The one music frame of the process: the visualiser fills it on the GUI thread and the device list
// page completes its header when it sends it.
static uchar *musicFrame()
{
    static uchar frame[MusicVisualiser::FrameLength] = {};
    return frame;
}

void QMultifunKeyBoard::on_AudionBuff_double(double *buff, uint len, uchar setrhty)
{
    // Each spectrum belongs to this slot.
    std::unique_ptr<double[]> spectrum(buff);
    if (pageMode != 2)
        return;
    // No wait here: after a frame of Audio_dance_Soft the spectra of the next 25 ms go unused, so
    // no frame starts inside another.
    if (!music.admitsSpectrum(musicClockMs()))
        return;
    QHash<ushort, uchar> alphas;
    uchar *frame = musicFrame();
    switch (music.drawFrame(buff, len, setrhty, frame, &alphas)) {
    case MusicVisualiser::Released:
        return;
    case MusicVisualiser::StopCapture:
        if (audioMonitor)
            audioMonitor->stopGrab();
        return;
    case MusicVisualiser::Drawn:
        break;
    }
    if (music.musicEffect == MusicAudioDanceSoft) {
        on_DispLagEffect_Audion(frame, alphas);
    } else {
        for (QMultifunKeyButton *key : qAsConst(keyButtons)) {
            const int p = key->Effectpos;
            setKeyColorDeferred(key, frame[p], frame[p + 1], frame[p + 2], MusicVisualiser::ScreenAlpha);
        }
        scheduleKeyRepaint();
    }
    emit Usb_DispAudio(frame);
    music.frameSent(musicClockMs());
}

void QMultifunKeyBoard::on_AudionClearBuff()
{
    std::memset(musicFrame(), 0, MusicVisualiser::FrameLength);
}

void QMultifunKeyBoard::on_NoAudionBuff()
{
    on_ClearDisp();
}

void QMultifunKeyBoard::on_SetAudioEffectModel(uchar EffectModel)
{
    music.musicEffect = EffectModel;
}

void QMultifunKeyBoard::on_ReSetRhythRectAndConfig(uchar RhythLightModel)
{
    loadRhythmGroups(RhythLightModel);
}

void QMultifunKeyBoard::loadRhythmGroups(uchar code)
{
    music.loadRhythmGroups(code, rhythmLightPath());
}

void QMultifunKeyBoard::clearRhythmGroups()
{
    music.clearRhythmGroups();
}

bool QMultifunKeyBoard::musicSwitchedOn() const
{
    if (music.musicEffect < MusicAudioDanceSoft || music.musicEffect > MusicBloomingPassion)
        return false;
    const QString path = rhythmLightPath();
    if (path.isEmpty())
        return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    return ini.value(QStringLiteral("AudioParam/OPen")).toBool();
}

void QMultifunKeyBoard::on_tabKeyBoardColor(uchar EffectModel)
{
    music.setPalette(EffectModel);
}

void QMultifunKeyBoard::on_AudionLightColorChange(uchar R, uchar G, uchar B)
{
    music.musicColor[0] = R;
    music.musicColor[1] = G;
    music.musicColor[2] = B;
}

void QMultifunKeyBoard::on_setMoreAudionColor(bool more)
{
    music.multiColor = more;
}

void QMultifunKeyBoard::on_setAudionGian(double value)
{
    music.gain = value;
}

void QMultifunKeyBoard::on_setAudionSmooth(double value)
{
    music.smoothing = value;
}

void QMultifunKeyBoard::on_SettabStatic(bool Static)
{
    music.staticMode = Static;
}

void QMultifunKeyBoard::on_ResetAudionGrabTime(uint time)
{
    if (audioMonitor)
        audioMonitor->on_SetGrabTime(time);
}

void QMultifunKeyBoard::on_DispLagEffect_Audion(uchar *datas, QHash<ushort, uchar> lum)
{
    if (!datas)
        return;
    for (QMultifunKeyButton *key : qAsConst(keyButtons)) {
        const int p = key->Effectpos;
        setKeyColorDeferred(key, datas[p], datas[p + 1], datas[p + 2], lum.value(ushort(p), 0));
    }
    scheduleKeyRepaint();
}

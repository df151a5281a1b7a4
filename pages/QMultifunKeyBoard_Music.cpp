// The on-screen keyboard's music mode: the settings the lighting page's music tab hands over, and
// the entry points of the visualiser that turns each captured spectrum into a colour frame for the
// keys and a wired keyboard.
//
// The visualiser's drawing is not here yet: on_AudionBuff_double takes each spectrum and releases
// it, loadRhythmGroups only empties the key groups and on_tabKeyBoardColor only empties the
// palette. The six music effects' frames (drawn into musicFrame, shown through
// on_DispLagEffect_Audion and sent with Usb_DispAudio), the groups read from the product's
// "rhythmLight.ini" and the effects' palettes go into these three members.

#include "QMultifunKeyBoard.h"

#include "QMultifunKeyButton.h"
#include "lighting/AudioMonitor.h"

#include <cstring>

namespace {

constexpr int MusicFrameLength = 520;

} // namespace

// The one music frame of the process: the visualiser fills it on the GUI thread and the device list
// page completes its header when it sends it.
static uchar *musicFrame()
{
    static uchar frame[MusicFrameLength] = {};
    return frame;
}

void QMultifunKeyBoard::on_AudionBuff_double(double *buff, uint len, uchar setrhty)
{
    Q_UNUSED(len)
    Q_UNUSED(setrhty)
    // Each spectrum belongs to this slot.
    delete[] buff;
}

void QMultifunKeyBoard::on_AudionClearBuff()
{
    std::memset(musicFrame(), 0, MusicFrameLength);
}

void QMultifunKeyBoard::on_NoAudionBuff()
{
    on_ClearDisp();
}

void QMultifunKeyBoard::on_SetAudioEffectModel(uchar EffectModel)
{
    musicEffect = EffectModel;
}

void QMultifunKeyBoard::on_ReSetRhythRectAndConfig(uchar RhythLightModel)
{
    loadRhythmGroups(RhythLightModel);
}

void QMultifunKeyBoard::loadRhythmGroups(uchar code)
{
    Q_UNUSED(code)
    clearRhythmGroups();
}

void QMultifunKeyBoard::clearRhythmGroups()
{
    for (RhythmEntry &table : rhythmGroups)
        table.clear();
}

void QMultifunKeyBoard::on_tabKeyBoardColor(uchar EffectModel)
{
    Q_UNUSED(EffectModel)
    musicPalette.clear();
}

void QMultifunKeyBoard::on_AudionLightColorChange(uchar R, uchar G, uchar B)
{
    musicColor[0] = R;
    musicColor[1] = G;
    musicColor[2] = B;
}

void QMultifunKeyBoard::on_setMoreAudionColor(bool more)
{
    multiColor = more;
}

void QMultifunKeyBoard::on_setAudionGian(double value)
{
    gain = value;
}

void QMultifunKeyBoard::on_setAudionSmooth(double value)
{
    smoothing = value;
}

void QMultifunKeyBoard::on_SettabStatic(bool Static)
{
    staticMode = Static;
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
        key->setKeyColor(datas[p], datas[p + 1], datas[p + 2], lum.value(ushort(p), 0));
    }
}

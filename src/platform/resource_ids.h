#pragma once

#include <QString>

#include <array>

namespace vantrel {

// The program's resources, by id. Icons are ":/icons/<id>.svg"; the single-icon buttons (ids 145,
// 153-156, 174) also have a lit look ":/icons/<id>-hover.svg". The two-icon toolbar buttons get
// their hover look from their own hover icon id.
//
//   Id   Motif                         Shown by
//   128  picture frame with landscape  program icon, about box
//   134  door with arrow out (grey)    Exit (toolbar 1001), normal look
//   150  door with arrow out (red)     Exit, hover look
//   136  folder (grey)                 Load pictures (1010), normal
//   152  folder (amber)                Load pictures, hover
//   137  arrow right (grey)            Next picture (1006), normal
//   149  arrow right (blue)            Next picture, hover
//   138  gear (grey)                   Options (1005), normal; options dialog corner
//   148  gear (blue)                   Options, hover
//   141  arrow left (grey)             Previous picture (1004), normal
//   146  arrow left (blue)             Previous picture, hover
//   143  play triangle (grey)          Run slide show (1002), normal
//   147  play triangle (green)         Run slide show, hover
//   144  square (grey)                 Stop slide show (1003), normal
//   151  square (red)                  Stop slide show, hover
//   145  globe                         about box: web page button (1021)
//   153  screen with red stop lamp     picture view button (1014): show stopped
//   154  screen with green play lamp   picture view button (1014): show running
//   155  pinned toolbar                auto-hide button (1016): auto-hide off
//   156  toolbar sliding up            auto-hide button (1016): auto-hide on
//   174  circled cross                 about box: Close (1)
//   177  turning arrow (grey)          Rotate 90 degrees (1011), normal
//   178  turning arrow (teal)          Rotate 90 degrees, hover
//   194  picture with lens (grey)      Search picture files (1015), normal
//   193  picture with lens (blue)      Search picture files, hover
//   198  lens with plus (grey)         Zoom mode (1017), normal
//   197  lens with plus (violet)       Zoom mode, hover
constexpr int IconProgram = 128;
constexpr int IconExit = 134;
constexpr int IconLoad = 136;
constexpr int IconNext = 137;
constexpr int IconOptions = 138;
constexpr int IconPrevious = 141;
constexpr int IconRun = 143;
constexpr int IconStop = 144;
constexpr int IconWebPage = 145;
constexpr int IconPreviousHover = 146;
constexpr int IconRunHover = 147;
constexpr int IconOptionsHover = 148;
constexpr int IconNextHover = 149;
constexpr int IconExitHover = 150;
constexpr int IconStopHover = 151;
constexpr int IconLoadHover = 152;
constexpr int IconShowStopped = 153;
constexpr int IconShowRunning = 154;
constexpr int IconAutoHideOff = 155;
constexpr int IconAutoHideOn = 156;
constexpr int IconClose = 174;
constexpr int IconRotate = 177;
constexpr int IconRotateHover = 178;
constexpr int IconFindHover = 193;
constexpr int IconFind = 194;
constexpr int IconZoomHover = 197;
constexpr int IconZoom = 198;

// Zoom mode's magnifier cursor, 32 x 32 pixels; its hot spot is the centre of the lens.
constexpr int CursorZoom = 200;
constexpr int CursorSize = 32;
constexpr int CursorZoomHotSpotX = 12;
constexpr int CursorZoomHotSpotY = 12;

// The start picture, a JPEG resource of type "JPG".
constexpr int StartPictureId = 171;
constexpr char StartPictureType[] = "JPG";
constexpr int StartPictureWidth = 302;
constexpr int StartPictureHeight = 189;

// Built-in slide sounds, WAVE resources (complete RIFF/WAVE files).
constexpr int WaveWhoosh = 182;
constexpr int WaveChimes = 183;
constexpr int WaveGlass = 184;
constexpr int WaveProjector = 185;
constexpr int WaveSwishefx = 186;
constexpr int WaveCamera = 187;
constexpr std::array<int, 6> SlideSoundIds = {WaveWhoosh,    WaveChimes,   WaveGlass,
                                              WaveProjector, WaveSwishefx, WaveCamera};

// String table.
constexpr int StringSelectFolderId = 102;
constexpr char StringSelectFolder[] = "Select the folder that contins the pictures!";
constexpr int StringWaitId = 114;
constexpr char StringWait[] = "Wait...";

// Dialog templates and the context menu; these are built in code, the ids name them.
constexpr int DialogAbout = 100;
constexpr int DialogMain = 102;
constexpr int DialogWait = 113;
constexpr int DialogToolbar = 131;
constexpr int DialogOptions = 157;
constexpr int MenuContext = 175;
constexpr int DialogFind = 188;
constexpr int DialogPictureText = 203;
constexpr int DialogTextPlacement = 204;

inline QString IconPath(int id) { return QStringLiteral(":/icons/%1.svg").arg(id); }
inline QString IconHoverPath(int id) { return QStringLiteral(":/icons/%1-hover.svg").arg(id); }
inline QString CursorPath(int id) { return QStringLiteral(":/cursors/%1.svg").arg(id); }
// A resource of a named type, e.g. (171, "JPG") -> ":/JPG/171", (182, "WAVE") -> ":/WAVE/182".
inline QString ResourcePath(int id, const QString& type) { return QStringLiteral(":/%1/%2").arg(type).arg(id); }

}  // namespace vantrel

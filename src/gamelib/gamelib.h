// gamelib.h -- the game library layer: the CL_* operations the game calls, for every back-end
#pragma once

#include <bitset>
#include <string>

// The library's text type; paths and messages travel in it.
using CL_String = std::string;

// The one error type the library raises; the game catches it once, at the top of GAMEApp::main.
class CL_Error {
public:
    explicit CL_Error(const CL_String &message) : message(message) {}
    CL_String message;
};

// The program's application object. Constructing it registers it; the layer's process entry
// (or a test) finds it through CL_ClanApplication::app and calls its main.
class CL_ClanApplication {
public:
    CL_ClanApplication();
    virtual ~CL_ClanApplication();
    virtual int main(int argc, char **argv) = 0;
    virtual const char *get_title() = 0;

    static CL_ClanApplication *app;
};

// The text console for error reports. On Linux it is the terminal the game runs in; on Windows a
// console window of its own, opened by the first output (platform_<platform>.cpp).
class CL_ConsoleWindow {
public:
    CL_ConsoleWindow(const CL_String &title, int width, int height);
    ~CL_ConsoleWindow();
    CL_ConsoleWindow(const CL_ConsoleWindow &) = delete;
    CL_ConsoleWindow &operator=(const CL_ConsoleWindow &) = delete;
    void redirect_stdio();
    void display_close_message();
};

struct CL_SetupCore {
    static void init(bool register_resources_only = false);
    static void deinit();
};

struct CL_SetupPNG {
    static void init(bool register_resources_only = false);
    static void deinit();
};

struct CL_SetupDisplay {
    static void init(bool register_resources_only = false);
    static void deinit();
};

class CL_DisplayCard;          // only ever passed as null: the current display
class CL_InputSourceProvider;  // only ever passed as null: read from the file system

// What a back-end keeps for one decoded picture.
struct CL_SurfaceData;

// One decoded picture, drawn with its top-left corner at a window pixel.
class CL_Surface {
public:
    // name: a number that tells the picture from the others on every back-end (front.cpp).
    CL_Surface(CL_SurfaceData *data, unsigned name) : data(data), name(name) {}
    CL_Surface(const CL_Surface &) = delete;
    CL_Surface &operator=(const CL_Surface &) = delete;
    // Draws into the frame being built; transparent pixels are not drawn.
    void put_screen(int x, int y, int spr_no = 0, CL_DisplayCard *card = nullptr);

    CL_SurfaceData *data;
    unsigned name;
};

// A picture the game draws at a size of its own (our own addition, for register_sizes).
struct CL_DrawnSize {
    const char *path;
    int width, height;
};

struct CL_PNGProvider {
    // Our own addition. The sizes the game draws its pictures at: every picture whose path starts
    // with folder is a side x side square but those listed. Once told, the layer refuses a picture
    // of another size by name. The game calls it once, before its main, from a static object (as
    // the application object registers itself); sizes stays the game's.
    static void register_sizes(const char *folder, int side, const CL_DrawnSize *sizes, int count);
    // Reads and decodes the file at once; raises CL_Error naming the file and the reason.
    static CL_Surface *create(const CL_String &filename, CL_InputSourceProvider *provider,
                              bool transparent, bool ignore_alphachannel);
};

struct CL_Display {
    static void set_videomode(int width, int height, int bpp, bool fullscreen, bool allow_resize,
                              bool video_memory);
    // Shows the frame drawn since the last flip.
    static void flip_display(bool sync = false);
};

struct CL_Keyboard {
    // Whether the key with this library key number is down as of the last event pump.
    static bool get_keycode(int button_no);
};

struct CL_System {
    // Pumps the window system's events; the only place key states change.
    static void keep_alive();
    // Suspends for that many milliseconds and pumps nothing.
    static void sleep(int millis);
    // Our own addition. The calendar time in whole seconds, which the level builder seeds rand()
    // with. A recorded game is played back with the seconds it took.
    static long long get_seconds();
};

// The library key numbers the game reads.
constexpr int CL_KEY_A = 1;  // A to Z are 1 to 26
constexpr int CL_KEY_C = 3;
constexpr int CL_KEY_P = 16;
constexpr int CL_KEY_Q = 17;
constexpr int CL_KEY_X = 24;
constexpr int CL_KEY_Z = 26;
constexpr int CL_KEY_ESCAPE = 49;
constexpr int CL_KEY_LEFT = 50;
constexpr int CL_KEY_RIGHT = 51;
constexpr int CL_KEY_UP = 52;
constexpr int CL_KEY_DOWN = 53;
constexpr int CL_KEY_SPACE = 62;
constexpr int CL_NUM_KEYS = 128;
// The keys down, one bit a library key number (our own addition, for the back-ends and the
// journal).
using CL_Keys = std::bitset<CL_NUM_KEYS>;

// Our own additions, beside the library operations above: what the game needs that the library
// it was designed on never gave. (Two more sit inside the library's classes, marked where they
// are: the drawn sizes of the pictures and the clock's seconds.)

// The game's shape, which the journal checks recordings against: levels from 1 to lastLevel,
// paces from 0 to slowestPace, and framesPerTurn frames presented in a turn; outsideKey (0 for
// none) is the key whose effect lies outside the game, which a playback lets go because it came
// about when the game was recorded. The game hands it over once, by constructing a static one,
// as it registers its application object.
class CL_GameShape {
public:
    CL_GameShape(int lastLevel, int slowestPace, int framesPerTurn, int outsideKey = 0);
};

// A gamepad's button, by its place on the pad, and the library key number it stands for.
enum class CL_PadButton { A, B, X, Y, BACK, START, LEFT_SHOULDER, RIGHT_SHOULDER };
struct CL_PadKey {
    CL_PadButton button;
    int key;
};

// The program's facts, which the layer says and uses but never holds: the words a player reads,
// the keys and what they do, where its data lies.
struct CL_ProgramFacts {
    const char *name;           // in the lines the player reads: "... has stopped"
    const char *windowClass;    // the desktop ties the window to the program's menu entry by it
    const char *installedData;  // the data folder installed, from the program's own folder
    const char *pictureFolder;  // the game's pictures, in the data folder, which it marks
    const char *keys;           // the keys and what they do, for --help
    int muteKey;                // turns the sound off and on anywhere; the game never reads it
    const CL_PadKey *pad;       // the gamepad's buttons as keys; the D-pad and the left stick
    int padKeys;                // are always the arrows
};
// The program hands its facts over once, by constructing a static one before its main, as the game
// does its shape; facts stays the program's.
class CL_Program {
public:
    explicit CL_Program(const CL_ProgramFacts &facts);
};

// What a back-end keeps for one of the game's sounds.
struct CL_SoundData;

// One of the game's sounds, which the game plays where it knows its event happens.
class CL_Sound {
public:
    explicit CL_Sound(CL_SoundData *data) : data(data) {}
    CL_Sound(const CL_Sound &) = delete;
    CL_Sound &operator=(const CL_Sound &) = delete;
    // The sound in file. The file is read with the first frame shown, after the pictures and off
    // the start-up path: one missing or broken is then CL_Error naming it, raised by that
    // flip_display.
    static CL_Sound *load(const CL_String &file);
    // Starts the sound with the next frame presented, so that it is never heard ahead of what
    // the player sees; asked for twice, it is heard twice.
    void play();

    CL_SoundData *data;
};

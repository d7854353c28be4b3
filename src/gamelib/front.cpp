// front.cpp -- the library's operations, each defined once for every back-end: the back-end does
// the work (backend.h), then the watcher the program linked in is told (watcher.h)
#include "gamelib/backend.h"
#include "gamelib/watcher.h"

namespace {

// Written by backend::pump through keep_alive and cleared by releaseKeys. Constant-initialised,
// like facts below, so a static object of another unit may use either before main, whatever the
// order of construction.
CL_Keys down;  // what get_keycode reports until the next pump
CL_ProgramFacts facts{"", "", "", "", "", 0, nullptr, 0};

// A number that tells a picture from the others, the same on every back-end and platform: FNV-1a
// over its file's name.
unsigned pictureName(const CL_String &file)
{
    unsigned hash = 2166136261u;
    // The exclusive-or comes before the multiplication, which wraps modulo 2^32: "a" gives
    // 0xE40C292C, and an empty name the starting value. Reading the bytes as unsigned keeps names
    // above ASCII the same where char is signed.
    for (unsigned char c : file)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

void front::releaseKeys() { down.reset(); }

const CL_ProgramFacts &front::program() { return facts; }

// Copies the pointers, not the text or the pad table, so what they point to must outlive every use
// of program().
CL_Program::CL_Program(const CL_ProgramFacts &given) { facts = given; }

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &title, int width, int height)
{
    backend::openConsole(title, width, height);
}
CL_ConsoleWindow::~CL_ConsoleWindow() { backend::closeConsole(); }
void CL_ConsoleWindow::redirect_stdio() { backend::redirectOutput(); }
void CL_ConsoleWindow::display_close_message() { backend::showCloseMessage(); }

void CL_SetupCore::init(bool) { backend::start(backend::Part::CORE); }
void CL_SetupCore::deinit() { backend::stop(backend::Part::CORE); }
void CL_SetupPNG::init(bool) { backend::start(backend::Part::PNG); }
void CL_SetupPNG::deinit() { backend::stop(backend::Part::PNG); }
void CL_SetupDisplay::init(bool) { backend::start(backend::Part::DISPLAY); }
void CL_SetupDisplay::deinit() { backend::stop(backend::Part::DISPLAY); }

void CL_Display::set_videomode(int width, int height, int bpp, bool fullscreen, bool allow_resize,
                               bool video_memory)
{
    backend::setVideoMode(width, height, bpp, fullscreen, allow_resize, video_memory);
}

void CL_Display::flip_display(bool sync)
{
    // If present throws, as for a broken sound file at the first frame, the watcher is not told of
    // the frame.
    backend::present(sync);
    watcher::presented();
}

void CL_PNGProvider::register_sizes(const char *folder, int side, const CL_DrawnSize *sizes,
                                    int count)
{
    backend::registerSizes(folder, side, sizes, count);
}

CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *provider,
                                   bool transparent, bool ignore_alphachannel)
{
    // The name is hashed from the path as given, so two spellings of one file count as two
    // pictures.
    return new CL_Surface(
        backend::loadPicture(filename, provider, transparent, ignore_alphachannel),
        pictureName(filename));
}

void CL_Surface::put_screen(int x, int y, int spr_no, CL_DisplayCard *card)
{
    backend::draw(*this, x, y, spr_no, card);
    watcher::drawn(this, x, y);
}

bool CL_Keyboard::get_keycode(int button_no)
{
    // The range is checked first because bitset's [] does not check it: -1 or 128 reads as a key
    // that is up.
    return button_no >= 0 && button_no < CL_NUM_KEYS && down[button_no];
}

void CL_System::keep_alive()
{
    backend::pump(down, watcher::pauses() ? watcher::restBeforePump : nullptr);
    watcher::pumped(down);
}

void CL_System::sleep(int millis)
{
    // The watcher gets the full pause even when none is taken: without pauses, sleep(40) reports
    // 40 and the back-end sleeps 0.
    watcher::slept(millis);
    backend::sleep(watcher::pauses() ? millis : 0);
}

// The clock's reading passes through the watcher, whose answer is what the game gets.
long long CL_System::get_seconds() { return watcher::seconds(backend::clock()); }

CL_Sound *CL_Sound::load(const CL_String &file) { return new CL_Sound(backend::loadSound(file)); }

void CL_Sound::play() { backend::playSound(data); }

CL_GameShape::CL_GameShape(int lastLevel, int slowestPace, int framesPerTurn, int outsideKey)
{
    watcher::shape(lastLevel, slowestPace, framesPerTurn, outsideKey);
}

package android.app;

import standin.Journal;

// Stand-in for android.app.UiModeManager: the device's UI mode type, as its activity was made.
public class UiModeManager {
  private final String name = Journal.name("UiModeManager");
  private final int modeType;

  UiModeManager(int modeType) { this.modeType = modeType; }

  public int getCurrentModeType() {
    Journal.add(name + ".getCurrentModeType() = " + modeType);
    return modeType;
  }

  @Override
  public String toString() { return name; }
}

package android.content;

// Stand-in for android.content.Context: the system-service names and what an activity offers.
// The constants are not final, so that a test can change them and see that the game reads
// them at each call.
public abstract class Context {
  public static String UI_MODE_SERVICE = "uimode";

  public abstract ContentResolver getContentResolver();

  public abstract Object getSystemService(String name);

  public abstract <T> T getSystemService(Class<T> serviceClass);

  public abstract void startActivity(Intent intent);

  public static void reset() { UI_MODE_SERVICE = "uimode"; }
}

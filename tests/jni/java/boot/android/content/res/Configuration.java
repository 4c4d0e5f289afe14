package android.content.res;

// Stand-in for android.content.res.Configuration: the UI mode types, with Android's values.
public class Configuration {
  public static int UI_MODE_TYPE_MASK = 0x0f;
  public static int UI_MODE_TYPE_NORMAL = 0x01;
  public static int UI_MODE_TYPE_DESK = 0x02;
  public static int UI_MODE_TYPE_CAR = 0x03;
  public static int UI_MODE_TYPE_TELEVISION = 0x04;
  public static int UI_MODE_TYPE_APPLIANCE = 0x05;
  public static int UI_MODE_TYPE_WATCH = 0x06;

  public static void reset() { UI_MODE_TYPE_TELEVISION = 0x04; }
}

package standin;

import android.os.Parcelable;

// What the Java bridge's own tests call: constructors, overloads, static fields and methods of
// each kind the bridge carries, and the cases it must refuse.
public class Probe extends ProbeBase {
  public static int count = 7;
  public static boolean flag = true;
  public static String text = "Zoë 🚗 見";
  public static String none = null;
  public static Probe shared = new Probe("shared");
  public static long wide = 1L;
  public String own = "own";
  private static String hidden = "hidden";

  private final String name;

  public Probe() { this("plain"); }

  public Probe(String name) { this.name = name; }

  public Probe(CharSequence name) { this.name = "chars " + name; }

  public Probe(int number) { this.name = "number " + number; }

  public String name() { return name; }

  // Which overload Java's compiler would choose.
  public String which(String value) { return "String"; }

  public String which(CharSequence value) { return "CharSequence"; }

  public String which(Object value) { return "Object"; }

  public String which(Parcelable value) { return "Parcelable"; }

  public String which(int value) { return "int"; }

  public String which(boolean value) { return "boolean"; }

  public String which(Integer value) { return "Integer"; }

  public String pair(Object a, String b) { return "Object, String"; }

  public String pair(String a, Object b) { return "String, Object"; }

  // A covariant answer: javac adds a bridge method "Object self()" beside this one.
  @Override
  public Probe self() { return this; }

  public void fail(String message) { throw new IllegalStateException(message); }

  public long wide() { return 1L; }

  public static String echo(String value) { return value; }

  public static String nothing() { return null; }

  public static Object asObject(String value) { return value; }

  public static boolean isNull(Object value) { return value == null; }

  public static int add(int a, int b) { return a + b; }

  public static boolean not(boolean value) { return !value; }

  public static String join(String a, int b, boolean c, Object d) {
    return a + "|" + b + "|" + c + "|" + d;
  }

  private static String secret() { return "secret"; }

  @Override
  public String toString() { return "Probe " + name; }
}

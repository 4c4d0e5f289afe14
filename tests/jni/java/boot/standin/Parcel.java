package standin;

import android.os.Parcelable;

// A Parcelable that is nothing else, for the overload tests.
public class Parcel implements Parcelable {
  @Override
  public String toString() { return "a parcel"; }
}

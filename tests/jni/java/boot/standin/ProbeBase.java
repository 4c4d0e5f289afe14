package standin;

public class ProbeBase {
  public Object self() { return this; }

  public String inherited() { return "from the base"; }
}

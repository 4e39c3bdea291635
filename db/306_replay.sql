-- Taking a posting back: the document's events leave the history and the later events are
-- booked again, through transfers too.

-- The transfer-in line made from a transfer-out line: the transfer-in document carries the
-- sender's number in Original_No and the lines in the same order.
create or replace function udf_TransferInLine(p_OutLineID varchar)
returns varchar
language sql
stable
as $$
    with o as (select d.OperateDtl_ID, h.Operate_No, h.Department_ID, h.OperateMst_ID
                 from OperateDtl d join OperateMst h on h.OperateMst_ID = d.OperateMst_ID
                where d.OperateDtl_ID = p_OutLineID and h.Code_Type = 'DB'),
         outs as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                    from OperateDtl d join o on d.OperateMst_ID = o.OperateMst_ID),
         ins as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                   from OperateMst r
                   join o on r.Original_No = o.Operate_No and r.TransferDept_ID = o.Department_ID
                   join OperateDtl d on d.OperateMst_ID = r.OperateMst_ID
                  where r.Code_Type = 'DR')
    select ins.OperateDtl_ID from outs join ins using (n) join o on o.OperateDtl_ID = outs.OperateDtl_ID
$$;

-- Books the history of a locked stock row again from its event p_From on: each event by the
-- cost rule from the state the one before it left, worked out in one pass in memory; what
-- changed is then written with one statement per table (history, line costs, re-pricing
-- records, the stock row). Returns the transfer-in events whose cost changed with their
-- transfer-out line: they are booked again in turn.
create or replace function udf_ReplayStore(p_StoreID varchar, p_From bigint)
returns table (In_StoreID varchar, In_PostNo bigint)
language plpgsql
as $$
declare
    e       record;
    st      record;
    v_std   numeric;
    v_qty   numeric := 0;
    v_price numeric := 0;
    v_value numeric := 0;
    n       integer := 0;
    k       integer := 0;
    r       integer := 0;
    v_move  varchar[] := '{}';
    v_cost  numeric[] := '{}';
    v_amount numeric[] := '{}';
    v_revalue numeric[] := '{}';
    v_after_qty numeric[] := '{}';
    v_after_price numeric[] := '{}';
    v_after_value numeric[] := '{}';
    v_line  varchar[] := '{}';
    v_line_cost numeric[] := '{}';
    v_line_out boolean[] := '{}';
    v_change varchar[] := '{}';
    v_change_qty numeric[] := '{}';
    v_change_from_price numeric[] := '{}';
    v_change_from_value numeric[] := '{}';
    v_change_to_value numeric[] := '{}';
    v_change_dif numeric[] := '{}';
begin
    select v.After_Qty, v.After_Price, v.After_Amount into v_qty, v_price, v_value
      from StoreMove v where v.Store_ID = p_StoreID and v.Post_No < p_From
     order by v.Post_No desc limit 1;
    if not found then
        v_qty := 0; v_price := 0; v_value := 0;
    end if;
    select coalesce(t.Std_Price, 0) into v_std
      from Store s left join Material t on t.Material_ID = s.Material_ID
     where s.Store_ID = p_StoreID;
    for e in select v.StoreMove_ID, v.OperateDtl_ID, v.ChangePrice_ID, v.Qty, v.Cost_Price, v.Amount,
                    v.Revalue_Amount, v.After_Qty, v.After_Price, v.After_Amount, h.Code_Type,
                    c.To_Price, c.Qty as Change_Qty, c.From_Price, c.From_Amount, c.To_Amount, c.Dif_Amount,
                    udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price) as Own_Cost
               from StoreMove v
               left join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
               left join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
               left join ChangePrice c on c.ChangePrice_ID = v.ChangePrice_ID
              where v.Store_ID = p_StoreID and v.Post_No >= p_From
              order by v.Post_No
    loop
        if e.ChangePrice_ID is not null then
            st := udf_RepriceStep(v_qty, v_value, e.To_Price);
        else
            st := udf_StockStep(v_qty, v_price, v_value, e.Qty, e.Own_Cost, v_std);
        end if;
        if (st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value)
           is distinct from (e.Cost_Price, e.Amount, e.Revalue_Amount, e.After_Qty, e.After_Price, e.After_Amount) then
            n := n + 1;
            v_move[n] := e.StoreMove_ID; v_cost[n] := st.o_cost; v_amount[n] := st.o_amount;
            v_revalue[n] := st.o_revalue; v_after_qty[n] := st.o_qty; v_after_price[n] := st.o_price;
            v_after_value[n] := st.o_value;
        end if;
        if e.ChangePrice_ID is not null then
            if (e.Change_Qty, e.From_Price, e.From_Amount, e.To_Amount, e.Dif_Amount)
               is distinct from (v_qty, v_price, v_value, st.o_value, st.o_revalue) then
                r := r + 1;
                v_change[r] := e.ChangePrice_ID; v_change_qty[r] := v_qty; v_change_from_price[r] := v_price;
                v_change_from_value[r] := v_value; v_change_to_value[r] := st.o_value;
                v_change_dif[r] := st.o_revalue;
            end if;
        elsif st.o_cost is distinct from e.Cost_Price then
            k := k + 1;
            v_line[k] := e.OperateDtl_ID; v_line_cost[k] := st.o_cost; v_line_out[k] := e.Code_Type = 'DB';
        end if;
        v_qty := st.o_qty; v_price := st.o_price; v_value := st.o_value;
    end loop;

    update StoreMove v
       set Cost_Price = x.Cost, Amount = x.Amount, Revalue_Amount = x.Revalue,
           After_Qty = x.After_Qty, After_Price = x.After_Price, After_Amount = x.After_Amount
      from unnest(v_move, v_cost, v_amount, v_revalue, v_after_qty, v_after_price, v_after_value)
           as x (StoreMove_ID, Cost, Amount, Revalue, After_Qty, After_Price, After_Amount)
     where v.StoreMove_ID = x.StoreMove_ID;
    update ChangePrice c
       set Qty = x.Qty, From_Price = x.From_Price, From_Amount = x.From_Amount, To_Amount = x.To_Amount,
           Dif_Amount = x.Dif_Amount
      from unnest(v_change, v_change_qty, v_change_from_price, v_change_from_value, v_change_to_value, v_change_dif)
           as x (ChangePrice_ID, Qty, From_Price, From_Amount, To_Amount, Dif_Amount)
     where c.ChangePrice_ID = x.ChangePrice_ID;
    update OperateDtl d
       set Cost_Price = x.Cost
      from unnest(v_line, v_line_cost) as x (OperateDtl_ID, Cost)
     where d.OperateDtl_ID = x.OperateDtl_ID;
    -- a transfer-out whose cost changed passes the new cost to its transfer-in line
    return query
    with moved as (
        update OperateDtl d
           set Price = x.Cost, Amount = round(d.Qty * x.Cost, 6)
          from (select udf_TransferInLine(y.OperateDtl_ID) as In_Line, y.Cost
                  from unnest(v_line, v_line_cost, v_line_out) as y (OperateDtl_ID, Cost, Is_Out)
                 where y.Is_Out) x
         where d.OperateDtl_ID = x.In_Line
        returning d.OperateDtl_ID)
    select v.Store_ID, v.Post_No from StoreMove v join moved m on m.OperateDtl_ID = v.OperateDtl_ID;
    update Store set Qty = v_qty, Price = v_price, Amount = v_value
     where Store_ID = p_StoreID and (Qty, Price, Amount) is distinct from (v_qty, v_price, v_value);
end
$$;

-- Books the given stock rows again from the given events on (arrays of the same length), and
-- the transfer-in rows their transfer-out lines reach. The given rows are locked by the caller;
-- rows reached through transfers are locked here.
create or replace function udf_ReplayStores(p_Stores varchar[], p_From bigint[])
returns void
language plpgsql
as $$
declare
    i integer := 1;
    c record;
begin
    while i <= coalesce(array_length(p_Stores, 1), 0) loop
        perform 1 from Store where Store_ID = p_Stores[i] for update;
        for c in select * from udf_ReplayStore(p_Stores[i], p_From[i]) loop
            p_Stores := p_Stores || c.In_StoreID;
            p_From := p_From || c.In_PostNo;
        end loop;
        i := i + 1;
    end loop;
end
$$;

-- The stock rows that booking the given rows again from the given events on can reach: the
-- rows themselves and, through transfer-outs at or after those events, the rows of the same
-- goods in the destination warehouses (where their transfer-ins were booked), and so on. One
-- statement per step of the chain; a row is followed on from the first event it is reached at.
create or replace function udf_ReplayReach(p_Stores varchar[], p_From bigint[])
returns table (Store_ID varchar)
language plpgsql
stable
as $$
declare
    v_stores varchar[] := p_Stores;
    v_from   bigint[] := p_From;
    v_next_stores varchar[];
    v_next_from   bigint[];
begin
    loop
        select array_agg(x.Store_ID), array_agg(x.From_No) into v_next_stores, v_next_from
          from (select t.Store_ID, min(o.Post_No) as From_No
                  from (select f.Store_ID, min(f.From_No) as From_No
                          from unnest(v_stores, v_from) as f (Store_ID, From_No) group by f.Store_ID) f
                 -- lateral: each row's own events through its index, whatever the estimates
                 cross join lateral (select o.Post_No, o.OperateDtl_ID from StoreMove o
                                      where o.Store_ID = f.Store_ID and o.Post_No >= f.From_No) o
                  join OperateDtl d on d.OperateDtl_ID = o.OperateDtl_ID
                  join OperateMst h on h.OperateMst_ID = d.OperateMst_ID and h.Code_Type = 'DB'
                  join Store t on t.Department_ID = h.TransferDept_ID and t.Material_ID = d.Material_ID
                              and t.Color = d.Color and t.Spec = d.Spec
                 group by t.Store_ID) x
         where not exists (select 1 from unnest(v_stores, v_from) as a (Store_ID, From_No)
                            where a.Store_ID = x.Store_ID and a.From_No <= x.From_No);
        exit when v_next_stores is null;
        v_stores := v_stores || v_next_stores;
        v_from := v_from || v_next_from;
    end loop;
    return query select distinct u.Store_ID from unnest(v_stores) as u (Store_ID);
end
$$;

-- Takes a posted document's lines out of their stock rows' histories and books the later
-- events again, so the stock is as if the document had never been posted.
create or replace function udf_UnbookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    v_stores varchar[];
    v_from   bigint[];
    v_reach  varchar[];
    v_next   bigint[];
begin
    select array_agg(x.Store_ID order by s.Department_ID, s.Material_ID, s.Color, s.Spec),
           array_agg(x.From_No order by s.Department_ID, s.Material_ID, s.Color, s.Spec)
      into v_stores, v_from
      from (select v.Store_ID, min(v.Post_No) as From_No
              from StoreMove v
              join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
             where l.OperateMst_ID = p_OperateMstID
             group by v.Store_ID) x
      join Store s on s.Store_ID = x.Store_ID;
    -- Every row the replay can reach is locked first, in the one order. A transfer posted
    -- between finding them and locking them can bring another row into reach: then the locks
    -- are given back (the block is a subtransaction) and taken again in order with that row.
    -- Such a transfer was booked under its row's lock after every event seen here, so only
    -- the events after each row's last one seen need looking at again.
    loop
        -- one statement, so one snapshot: the reach and each row's last event seen with it
        select array_agg(r.Store_ID),
               array_agg(coalesce((select max(v.Post_No) from StoreMove v where v.Store_ID = r.Store_ID), 0) + 1)
          into v_reach, v_next
          from udf_ReplayReach(v_stores, v_from) r;
        begin
            perform 1 from Store where Store_ID = any (v_reach)
              order by Department_ID, Material_ID, Color, Spec for update;
            if exists (select 1 from udf_ReplayReach(v_reach, v_next) r where r.Store_ID <> all (v_reach)) then
                raise exception using errcode = 'VL001';
            end if;
            exit;
        exception when sqlstate 'VL001' then
            null;
        end;
    end loop;
    delete from StoreMove v using OperateDtl l
     where l.OperateDtl_ID = v.OperateDtl_ID and l.OperateMst_ID = p_OperateMstID;
    perform udf_ReplayStores(v_stores, v_from);
end
$$;

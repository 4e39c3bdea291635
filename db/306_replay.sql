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
-- cost rule from the state the one before it left; the results are written where they
-- changed (history, line cost, re-pricing record, stock row). Returns the transfer-in events
-- whose cost changed with their transfer-out line: they are booked again in turn.
create or replace function udf_ReplayStore(p_StoreID varchar, p_From bigint)
returns table (In_StoreID varchar, In_PostNo bigint)
language plpgsql
as $$
declare
    e     record;
    st    record;
    v_qty numeric := 0;
    v_price numeric := 0;
    v_value numeric := 0;
    v_in  varchar(38);
begin
    select v.After_Qty, v.After_Price, v.After_Amount into v_qty, v_price, v_value
      from StoreMove v where v.Store_ID = p_StoreID and v.Post_No < p_From
     order by v.Post_No desc limit 1;
    if not found then
        v_qty := 0; v_price := 0; v_value := 0;
    end if;
    for e in select v.*, c.To_Price, h.Code_Type,
                    udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price) as Own_Cost,
                    coalesce(t.Std_Price, 0) as Std_Price
               from StoreMove v
               join Store s on s.Store_ID = v.Store_ID
               left join Material t on t.Material_ID = s.Material_ID
               left join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
               left join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
               left join ChangePrice c on c.ChangePrice_ID = v.ChangePrice_ID
              where v.Store_ID = p_StoreID and v.Post_No >= p_From
              order by v.Post_No
    loop
        if e.ChangePrice_ID is not null then
            st := udf_RepriceStep(v_qty, v_value, e.To_Price);
        else
            st := udf_StockStep(v_qty, v_price, v_value, e.Qty, e.Own_Cost, e.Std_Price);
        end if;
        if (st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value)
           is distinct from (e.Cost_Price, e.Amount, e.Revalue_Amount, e.After_Qty, e.After_Price, e.After_Amount) then
            update StoreMove
               set Cost_Price = st.o_cost, Amount = st.o_amount, Revalue_Amount = st.o_revalue,
                   After_Qty = st.o_qty, After_Price = st.o_price, After_Amount = st.o_value
             where StoreMove_ID = e.StoreMove_ID;
        end if;
        if e.ChangePrice_ID is not null then
            update ChangePrice
               set Qty = v_qty, From_Price = v_price, From_Amount = v_value,
                   To_Amount = st.o_value, Dif_Amount = st.o_revalue
             where ChangePrice_ID = e.ChangePrice_ID
               and (Qty, From_Price, From_Amount, To_Amount, Dif_Amount)
                   is distinct from (v_qty, v_price, v_value, st.o_value, st.o_revalue);
        elsif st.o_cost is distinct from e.Cost_Price then
            update OperateDtl set Cost_Price = st.o_cost where OperateDtl_ID = e.OperateDtl_ID;
            if e.Code_Type = 'DB' then
                v_in := udf_TransferInLine(e.OperateDtl_ID);
                update OperateDtl set Price = st.o_cost, Amount = round(Qty * st.o_cost, 6)
                 where OperateDtl_ID = v_in;
                return query select v.Store_ID, v.Post_No from StoreMove v where v.OperateDtl_ID = v_in;
            end if;
        end if;
        v_qty := st.o_qty; v_price := st.o_price; v_value := st.o_value;
    end loop;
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
-- rows themselves and, through transfer-outs at or after those events, their transfer-in rows,
-- and so on.
create or replace function udf_ReplayReach(p_Stores varchar[], p_From bigint[])
returns table (Store_ID varchar)
language sql
stable
as $$
    with recursive reach (Store_ID, Post_No) as (
        select r.Store_ID, r.Post_No from unnest(p_Stores, p_From) as r (Store_ID, Post_No)
        union
        select i.Store_ID, i.Post_No
          from reach r
          join StoreMove o on o.Store_ID = r.Store_ID and o.Post_No >= r.Post_No
          join OperateDtl d on d.OperateDtl_ID = o.OperateDtl_ID
          join OperateMst h on h.OperateMst_ID = d.OperateMst_ID and h.Code_Type = 'DB'
          join StoreMove i on i.OperateDtl_ID = udf_TransferInLine(d.OperateDtl_ID)
    )
    select distinct Store_ID from reach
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
    loop
        v_reach := array(select r.Store_ID from udf_ReplayReach(v_stores, v_from) r);
        begin
            perform 1 from Store where Store_ID = any (v_reach)
              order by Department_ID, Material_ID, Color, Spec for update;
            if exists (select 1 from udf_ReplayReach(v_stores, v_from) r where r.Store_ID <> all (v_reach)) then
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
